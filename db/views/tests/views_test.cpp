// The record views against a stand-in engine: the request each kind of view builds, and how each
// kind copies its answer into the caller's blocks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "fake_engine.h"

extern "C" {
uint32_t c_caller_get_client(dbv_client_t* client);
uint32_t c_caller_get_board(const uint8_t re[2], uint8_t board[52], dbv_client_t* client);
uint32_t c_caller_download_holidays(void* list, dbv_client_t* client);
uint32_t c_caller_timer(dbv_client_t* client);
}

namespace {

using platform::get_u16;
using platform::get_u32;
using test::AnswerEntry;
using test::Bytes;
using test::Client;
using test::FakeEngine;

// The result-only answer of a write entry.
Bytes write_answer(uint32_t op, uint32_t result = DBV_OK) { return AnswerEntry(op, result).done(); }

class Views : public ::testing::Test {
 protected:
  FakeEngine engine;
  Client client;
  const uint8_t* sent() const { return engine.payload.data(); }
};

TEST_F(Views, CreateWithConnectTakesTheOwnerKeyFromTheImage) {
  engine.reply = [](const Bytes&) { return write_answer(6); };
  uint8_t image[52];
  for (int i = 0; i < 52; ++i) image[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(dbv012__01_crt_baugruppe(image, &client), 0u);

  ASSERT_EQ(engine.payload.size(), 52u + 52 + 2 + 12 + 1);
  EXPECT_EQ(get_u32(sent(), 0), 6u);
  EXPECT_EQ(get_u32(sent(), 8), 13u);  // result preset
  EXPECT_EQ(get_u32(sent(), 16), 1u);  // parts flag: a connect step follows
  EXPECT_EQ(get_u16(sent(), 24), 0u);  // create mode
  EXPECT_EQ(get_u32(sent(), 28), 10038u);
  EXPECT_EQ(get_u16(sent(), 32), 52u);
  EXPECT_EQ(std::memcmp(sent() + 52, image, 52), 0);
  EXPECT_EQ(get_u16(sent(), 104), 1u);
  EXPECT_EQ(get_u32(sent(), 106), 20023u);  // frame to boards
  EXPECT_EQ(get_u32(sent(), 110), 36001u);  // frame's rahmennr
  EXPECT_EQ(get_u16(sent(), 114), 1u);
  EXPECT_EQ(sent()[118], image[33]);
  EXPECT_EQ(engine.sent_client.view_family, 12u);
  EXPECT_EQ(engine.sent_client.view_operation, 1u);
}

TEST_F(Views, CreateWithoutSetAppendsAZeroCount) {
  engine.reply = [](const Bytes&) { return write_answer(6, DBV_DUPLICATE_KEY); };
  uint8_t holiday[8] = {1, 0, 0, 0, 0x10, 0x27, 0, 0};
  EXPECT_EQ(dbv003__01_crt_feiertag(holiday, &client), 4u);
  ASSERT_EQ(engine.payload.size(), 52u + 8 + 2);
  EXPECT_EQ(get_u32(sent(), 16), 0u);
  EXPECT_EQ(get_u16(sent(), 60), 0u);
}

TEST_F(Views, GuardedDeleteCarriesTheOwnerOfListInRowOrder) {
  engine.reply = [](const Bytes&) { return write_answer(9, DBV_DELETE_REFUSED); };
  uint8_t rea[3] = {1, 2, 3};
  EXPECT_EQ(dbv013__01_del_anschluss(rea, &client), 5u);
  EXPECT_EQ(get_u32(sent(), 0), 9u);
  EXPECT_EQ(get_u32(sent(), 20), 39030u);
  EXPECT_EQ(get_u16(sent(), 24), 3u);
  EXPECT_EQ(sent()[26], 0u);
  EXPECT_EQ(sent()[27], 9u);
  EXPECT_EQ(std::memcmp(sent() + 28, rea, 3), 0);
  const uint32_t sets[] = {20056, 20032, 20033, 20034, 20035, 20036, 20031, 20142, 20144};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(get_u32(sent(), 31 + 4 * i), sets[i]) << i;
  EXPECT_EQ(get_u32(sent(), 67), 2u);  // delete the record itself
  EXPECT_EQ(get_u16(sent(), 75), 0u);
  EXPECT_EQ(get_u16(sent(), 77), 0u);
  EXPECT_EQ(engine.payload.size(), 79u);
}

TEST_F(Views, DeleteMembersKeepsTheRecordAndWalksEachSet) {
  engine.reply = [](const Bytes&) { return write_answer(9); };
  uint8_t rahmennr = 1;
  ASSERT_EQ(dbv010__02_del_rah_ass_stab(&rahmennr, &client), 0u);
  EXPECT_EQ(get_u32(sent(), 16), 1u);
  EXPECT_EQ(get_u32(sent(), 29), 3u);       // action: keep the record
  EXPECT_EQ(get_u16(sent(), 37), 0u);       // no owner steps
  EXPECT_EQ(get_u16(sent(), 39), 1u);       // one member step
  EXPECT_EQ(get_u32(sent(), 41), 20027u);   // frame to control sections
  EXPECT_EQ(get_u32(sent(), 53), 2u);       // delete each member
}

TEST_F(Views, UpdateMembersSendsTheStateWriteFlagAndOneFieldWithItsValue) {
  engine.reply = [](const Bytes&) { return write_answer(8); };
  uint8_t re[2] = {1, 4};
  uint8_t state = 2;
  ASSERT_EQ(dbv012__02_set_anschl_bt_zust(re, &state, &client), 0u);
  EXPECT_EQ(engine.sent_client.state_write, 1u);
  EXPECT_EQ(client.block.state_write, 0u);  // the answer clears it
  EXPECT_EQ(client.block.previous_state_write, 1u);
  EXPECT_EQ(get_u32(sent(), 8), 13u);
  EXPECT_EQ(get_u32(sent(), 16), 1u);
  EXPECT_EQ(get_u32(sent(), 30), 3u);      // nothing into the board itself
  EXPECT_EQ(get_u16(sent(), 38), 0u);
  EXPECT_EQ(get_u16(sent(), 40), 1u);
  EXPECT_EQ(get_u32(sent(), 42), 0u);
  EXPECT_EQ(get_u32(sent(), 46), 20024u);
  EXPECT_EQ(get_u32(sent(), 54), 1u);      // one field
  EXPECT_EQ(get_u16(sent(), 58), 1u);
  EXPECT_EQ(get_u32(sent(), 62), 39009u);  // the port's bt_zustand
  EXPECT_EQ(sent()[70], 2u);
  EXPECT_EQ(engine.payload.size(), 71u);
}

TEST_F(Views, UpdateFieldsTakesEachValueFromItsOffset) {
  engine.reply = [](const Bytes&) { return write_answer(8); };
  uint8_t key[2] = {1, 0};
  uint16_t counts[2] = {5, 7};
  ASSERT_EQ(dbv001__14_set_port_anz(key, counts, &client), 0u);
  EXPECT_EQ(get_u32(sent(), 30), 1u);
  EXPECT_EQ(get_u16(sent(), 34), 2u);
  EXPECT_EQ(get_u32(sent(), 38), 16010u);
  EXPECT_EQ(get_u16(sent(), 46), 5u);
  EXPECT_EQ(get_u32(sent(), 48), 16011u);
  EXPECT_EQ(get_u16(sent(), 56), 7u);
  EXPECT_EQ(engine.sent_client.view_family, 1u);
  EXPECT_EQ(engine.sent_client.view_operation, 49u);
}

TEST_F(Views, SingleFieldWriteMatchesTheGenericFieldWriter) {
  engine.reply = [](const Bytes&) { return write_answer(8); };
  uint8_t key[2] = {1, 0};
  uint8_t value = 9;
  ASSERT_EQ(dbv001__14_set_anl_zeitaktisdn(key, &value, &client), 0u);
  Bytes by_view = engine.payload;
  dbv_client_t view_client = engine.sent_client;
  ASSERT_EQ(dbv000__01_gen_set_one_attr(16009, 2, key, 16018, 1, &value, 1, 54, 1, &client), 0u);
  EXPECT_EQ(engine.payload, by_view);
  EXPECT_EQ(engine.sent_client.view_family, view_client.view_family);
  EXPECT_EQ(engine.sent_client.view_operation, view_client.view_operation);
  EXPECT_EQ(engine.sent_client.state_write, 1u);
}

TEST_F(Views, ReadFieldsCopiesEachValueToItsOffsetOnlyOnSuccess) {
  engine.reply = [](const Bytes&) {
    Bytes nummer(24, 'n');
    return AnswerEntry(7).echo(1, 3).field(4014, nummer).field(4018, {'E'}).field(4019, {'D'}).u16(0).u16(0).done();
  };
  uint8_t key[2] = {1, 0};
  std::array<uint8_t, 27> out;
  out.fill(0xEE);
  ASSERT_EQ(dbv001__01_get_anl_serv_div(key, out.data(), &client), 0u);
  EXPECT_EQ(out[0], 'n');
  EXPECT_EQ(out[23], 'n');
  EXPECT_EQ(out[24], 'E');
  EXPECT_EQ(out[25], 'D');
  EXPECT_EQ(out[26], 0xEE);
  // The request asks for the three fields in row order.
  EXPECT_EQ(get_u32(sent(), 46), 1u);
  EXPECT_EQ(get_u16(sent(), 50), 3u);
  EXPECT_EQ(get_u32(sent(), 54), 4014u);
  EXPECT_EQ(get_u32(sent(), 62), 4018u);
  EXPECT_EQ(get_u32(sent(), 70), 4019u);

  engine.reply = [](const Bytes&) { return AnswerEntry(7, DBV_NOT_FOUND).done(); };
  out.fill(0xEE);
  EXPECT_EQ(dbv001__01_get_anl_serv_div(key, out.data(), &client), 1u);
  EXPECT_EQ(out[0], 0xEE);
}

TEST_F(Views, ShortAnswerIsAnErrorAndLeavesTheOutputAlone) {
  engine.reply = [](const Bytes&) { return AnswerEntry(7).echo(2, 52).fill(1, 20).done(); };
  uint8_t re[2] = {1, 2};
  std::array<uint8_t, 52> out;
  out.fill(0xEE);
  EXPECT_EQ(dbv012__01_get_baugruppe(re, out.data(), &client), 13u);
  EXPECT_EQ(out[0], 0xEE);
}

// Holiday download answers of `n` records of 8 bytes each.
Bytes holidays(uint16_t n) {
  AnswerEntry a(13);
  a.head_u16(28, n).echo(2, 8).u16(0);
  for (uint16_t i = 0; i < n; ++i) a.u32(i + 1).u32(1000 + i);
  return a.done();
}

TEST_F(Views, DownloadCutsTheListToTheCallersCapacity) {
  struct Case {
    int16_t capacity;
    uint16_t returned;
    uint32_t delivered;
    uint16_t asked;  // records the request asks for: no more than the list can take
  } cases[] = {{12, 5, 0, 10},        {0, 5, 0, 10},  {36, 10, 3, 3}, {12 + 8 * 5, 5, 5, 5}, {12 + 8 * 5 + 7, 5, 5, 5},
               {12 + 20, 5, 2, 2}, {12 + 8 * 20, 5, 5, 10}};
  for (const Case& c : cases) {
    engine.reply = [&](const Bytes&) { return holidays(c.returned); };
    std::array<uint8_t, 200> list;
    list.fill(0xEE);
    platform::put_u16(list.data(), 0, static_cast<uint16_t>(c.capacity));
    uint32_t start = 0;
    ASSERT_EQ(dbv003__01_dld_feiertag(&start, list.data(), 10, 0, &client), 0u) << c.capacity;
    EXPECT_EQ(get_u16(sent(), 42), c.asked) << c.capacity;
    EXPECT_EQ(get_u32(list.data(), 4), c.delivered) << c.capacity;
    EXPECT_EQ(get_u32(list.data(), 8), 12u);
    for (uint32_t i = 0; i < c.delivered; ++i) EXPECT_EQ(get_u32(list.data(), 12 + 8 * i + 4), 1000 + i);
    EXPECT_EQ(list[12 + 8 * c.delivered], 0xEE) << "wrote past the delivered elements";
  }
}

TEST_F(Views, DownloadSendsTheStartKeyOnlyForModesOneAndThree) {
  engine.reply = [](const Bytes&) { return holidays(0); };
  uint32_t date = 20261224;
  uint8_t list[12] = {12};
  for (int mode : {0, 1, 2, 3}) {
    ASSERT_EQ(dbv003__01_dld_feiertag(&date, list, 7, mode, &client), 0u);
    bool keyed = mode == 1 || mode == 3;
    EXPECT_EQ(get_u32(sent(), 24), static_cast<uint32_t>(mode));
    EXPECT_EQ(get_u16(sent(), 42), 7u);
    EXPECT_EQ(engine.payload.size(), 44u + (keyed ? 4 : 0) + 8 + 2) << mode;
    if (keyed) {
      EXPECT_EQ(get_u32(sent(), 44), date);
    }
  }
}

TEST_F(Views, DownloadOfFieldsFillsOnlyTheListedElementBytes) {
  engine.reply = [](const Bytes&) {
    AnswerEntry a(13);
    a.head_u16(28, 2).echo(1, 3).u16(0);
    for (uint8_t i = 0; i < 2; ++i) a.field(38000, {i, 0, 0, 0}).field(38022, {1, static_cast<uint8_t>(i + 5)}).field(38005, {9});
    return a.done();
  };
  std::array<uint8_t, 12 + 16> list;
  list.fill(0xEE);
  platform::put_u16(list.data(), 0, 28);
  ASSERT_EQ(dbv012__01_dld_bg_keys1(nullptr, list.data(), 100, 0, &client), 0u);
  EXPECT_EQ(get_u32(list.data(), 4), 2u);
  EXPECT_EQ(list[12 + 8 + 0], 1u);   // id of the second board
  EXPECT_EQ(list[12 + 8 + 5], 6u);   // its slot in re
  EXPECT_EQ(list[12 + 8 + 6], 9u);   // typ
  EXPECT_EQ(list[12 + 7], 0xEE);     // byte 7 is not written
}

// A member-list answer of op 7 with `n` members of the given field values.
Bytes members_answer(uint16_t n, uint32_t field, uint8_t width) {
  AnswerEntry a(7);
  a.echo(3, 0).u16(0).u16(1);
  a.u32(0).u32(0).u16(n).u16(0).echo(1, 1);
  for (uint16_t i = 0; i < n; ++i) a.field(field, Bytes(width, static_cast<uint8_t>(i + 1)));
  return a.done();
}

TEST_F(Views, ReadMembersFillsAMemberListInOrderA) {
  struct Case {
    int16_t capacity;
    uint32_t delivered;
  } cases[] = {{16, 0}, {40, 8}, {16 + 3 * 3 + 2, 3}, {-1, 0}};
  for (const Case& c : cases) {
    engine.reply = [](const Bytes&) { return members_answer(8, 39030, 3); };
    std::array<uint8_t, 64> list;
    list.fill(0xEE);
    platform::put_u16(list.data(), 0, static_cast<uint16_t>(c.capacity));
    uint8_t re[2] = {1, 2};
    ASSERT_EQ(dbv012__01_get_bg_ass_anschl(re, list.data(), &client), 0u);
    EXPECT_EQ(get_u32(list.data(), 4), 8 - c.delivered) << c.capacity;
    EXPECT_EQ(get_u32(list.data(), 8), c.delivered) << c.capacity;
    EXPECT_EQ(get_u32(list.data(), 12), 16u);
    if (c.delivered) {
      EXPECT_EQ(list[16 + 3 * (c.delivered - 1)], c.delivered);
    }
    EXPECT_EQ(list[16 + 3 * c.delivered], 0xEE);
  }
  // The request: nothing of the board, one member step of its port set listing rea.
  EXPECT_EQ(get_u32(sent(), 46), 3u);
  EXPECT_EQ(get_u16(sent(), 56), 1u);
  EXPECT_EQ(get_u32(sent(), 62), 20024u);
  EXPECT_EQ(get_u32(sent(), 70), 1u);
  EXPECT_EQ(get_u32(sent(), 78), 39030u);
}

TEST_F(Views, ReadMembersLeavesUncoveredElementBytesAsTheCallerHadThem) {
  engine.reply = [](const Bytes&) {
    AnswerEntry a(7);
    a.echo(3, 0).u16(0).u16(1).u32(0).u32(0).u16(1).u16(0).echo(1, 4);
    a.field(38000, {1, 2, 3, 4}).field(38003, {1}).field(38004, {5}).field(38005, {7});
    return a.done();
  };
  std::array<uint8_t, 24> list;
  list.fill(0xAB);
  platform::put_u16(list.data(), 0, 24);
  uint32_t id = 1;
  ASSERT_EQ(dbv010__01_get_rah_ass_bg(&id, list.data(), &client), 0u);
  EXPECT_EQ(get_u32(list.data(), 16), 0x04030201u);
  EXPECT_EQ(list[20], 1u);
  EXPECT_EQ(list[21], 5u);
  EXPECT_EQ(list[22], 7u);
  EXPECT_EQ(list[23], 0xAB);
}

TEST_F(Views, TwoMemberListsShareOneBlock) {
  engine.reply = [](const Bytes&) {
    AnswerEntry a(7);
    a.echo(3, 0).u16(0).u16(2);
    a.u32(0).u32(20056).u16(3).u16(0).echo(1, 1);
    for (uint8_t i = 1; i <= 3; ++i) a.field(63000, {i, 0, 0, 0});
    a.u32(0).u32(20035).u16(2).u16(0).echo(1, 1);
    for (uint8_t i = 1; i <= 2; ++i) a.field(47000, {static_cast<uint8_t>(10 + i), 0, 0, 0});
    return a.done();
  };
  std::array<uint8_t, 64> block;
  block.fill(0xEE);
  platform::put_u16(block.data(), 0, 36);
  uint8_t rea[3] = {1, 2, 3};
  ASSERT_EQ(dbv013__01_get_anschl_ass_eg_l(rea, block.data(), &client), 0u);
  EXPECT_EQ(get_u32(block.data(), 4), 1u);
  EXPECT_EQ(get_u32(block.data(), 8), 2u);
  EXPECT_EQ(get_u32(block.data(), 12), 28u);
  EXPECT_EQ(get_u32(block.data(), 16), 2u);
  EXPECT_EQ(get_u32(block.data(), 20), 0u);
  EXPECT_EQ(get_u32(block.data(), 24), 36u);
  EXPECT_EQ(get_u32(block.data(), 28), 1u);
  EXPECT_EQ(get_u32(block.data(), 32), 2u);
  EXPECT_EQ(block[36], 0xEE);

  platform::put_u16(block.data(), 0, 64);
  ASSERT_EQ(dbv013__01_get_anschl_ass_eg_l(rea, block.data(), &client), 0u);
  EXPECT_EQ(get_u32(block.data(), 20), 2u);
  EXPECT_EQ(get_u32(block.data(), 24), 40u);
  EXPECT_EQ(get_u32(block.data(), 40), 11u);
  EXPECT_EQ(get_u32(block.data(), 44), 12u);
}

TEST_F(Views, PortWithLayerTwoServicesWritesThePortInEveryCase) {
  engine.reply = [](const Bytes&) {
    AnswerEntry a(7);
    a.echo(2, 122).fill(0x50, 122).u16(0).u16(1).u32(0).u32(20032).u16(2).u16(0).echo(2, 20);
    a.fill(0x61, 20).fill(0x62, 20);
    return a.done();
  };
  std::array<uint8_t, 136 + 40> block;
  block.fill(0xEE);
  platform::put_u16(block.data(), 0, 136);
  uint8_t rea[3] = {1, 2, 3};
  ASSERT_EQ(dbv013__01_get_anschl_ass_l2(rea, block.data(), &client), 0u);
  EXPECT_EQ(block[2], 0x50);
  EXPECT_EQ(block[123], 0x50);
  EXPECT_EQ(get_u32(block.data(), 124), 2u);
  EXPECT_EQ(get_u32(block.data(), 128), 0u);
  EXPECT_EQ(get_u32(block.data(), 132), 136u);
  EXPECT_EQ(block[136], 0xEE);

  platform::put_u16(block.data(), 0, 136 + 40);
  ASSERT_EQ(dbv013__01_get_anschl_ass_l2(rea, block.data(), &client), 0u);
  EXPECT_EQ(get_u32(block.data(), 128), 2u);
  EXPECT_EQ(block[136], 0x61);
  EXPECT_EQ(block[156], 0x62);
}

Bytes owner_answer(bool found) {
  AnswerEntry a(7);
  a.echo(3, 0).u16(1).u32(20028).u16(found ? 1 : 0).u16(0).echo(2, 24);
  if (found) a.fill(0x33, 24);
  return a.u16(0).done();
}

TEST_F(Views, ControlSectionOfABoardIsAListOfAtMostOne) {
  for (bool found : {false, true}) {
    engine.reply = [found](const Bytes&) { return owner_answer(found); };
    std::array<uint8_t, 40> list;
    list.fill(0xEE);
    platform::put_u16(list.data(), 0, 40);
    uint8_t re[2] = {1, 2};
    ASSERT_EQ(dbv012__01_get_bg_ass_stab(re, list.data(), &client), 0u);
    EXPECT_EQ(get_u32(list.data(), 4), 0u);
    EXPECT_EQ(get_u32(list.data(), 8), found ? 1u : 0u);
    EXPECT_EQ(list[16], found ? 0x33 : 0xEE);
  }
}

TEST_F(Views, ReadWithOwnerWritesTheFlagTheLineAndOnlyAFoundOwner) {
  for (bool found : {false, true}) {
    engine.reply = [found](const Bytes&) {
      AnswerEntry a(7);
      a.echo(2, 56).fill(0x4C, 56).u16(1).u32(20080).u16(found ? 1 : 0).u16(0).echo(2, 160);
      if (found) a.fill(0x42, 160);
      return a.u16(0).done();
    };
    std::array<uint8_t, 4 + 56 + 160> out;
    out.fill(0xEE);
    uint8_t reac[4] = {1, 2, 3, 1};
    ASSERT_EQ(dbv024__02_get_extltg_ass_bndl(reac, out.data(), &client), 0u);
    EXPECT_EQ(get_u32(out.data(), 0), found ? 1u : 0u);
    EXPECT_EQ(out[4], 0x4C);
    EXPECT_EQ(out[59], 0x4C);
    EXPECT_EQ(out[60], found ? 0x42 : 0xEE);
  }
}

TEST_F(Views, MemberFieldOfABoardWithoutMembersAnswersTwo) {
  for (uint16_t members : {0, 2}) {
    engine.reply = [members](const Bytes&) {
      AnswerEntry a(7);
      a.echo(3, 0).u16(0).u16(1).u32(0).u32(20147).u16(members).u16(0).echo(1, 1);
      for (uint16_t i = 0; i < members; ++i) a.field(149000, {static_cast<uint8_t>(7 + i), 0, 0, 0});
      return a.done();
    };
    uint32_t id = 5, out = 0xEEEEEEEE;
    EXPECT_EQ(dbv012__04_get_bg_dhcp_id(&id, &out, &client), members ? 0u : 2u);
    EXPECT_EQ(out, members ? 7u : 0xEEEEEEEEu);
  }
}

TEST_F(Views, FeatureReadCountsADifferentStoredNumberAsNotFound) {
  uint16_t stored = 12;
  engine.reply = [&](const Bytes&) { return AnswerEntry(7).echo(2, 2).raw(&stored, 2).u16(0).u16(0).done(); };
  uint16_t key = 12, out = 0;
  EXPECT_EQ(dbv005__01_get_lm(&key, &out, &client), 0u);
  key = 13;
  EXPECT_EQ(dbv005__01_get_lm(&key, &out, &client), 1u);
  EXPECT_EQ(out, 12u);
}

TEST_F(Views, TimerValueTakesKeyAndValueByValue) {
  engine.reply = [](const Bytes&) { return write_answer(8); };
  ASSERT_EQ(dbv007__02_set_zeitgeber_wert(0x1203, 600000, &client), 0u);
  EXPECT_EQ(get_u32(sent(), 20), 33001u);
  EXPECT_EQ(get_u16(sent(), 24), 1u);
  EXPECT_EQ(sent()[28], 0x03);
  EXPECT_EQ(get_u32(sent(), 37), 33000u);
  EXPECT_EQ(get_u32(sent(), 45), 600000u);
}

TEST_F(Views, ConnectViewsTakeTheRecordKeyFromTheArgumentTheRowNames) {
  engine.reply = [](const Bytes&) { return write_answer(6, DBV_CONNECT_FAILED); };
  uint8_t stab_re[2] = {1, 1}, board_re[2] = {1, 5};
  EXPECT_EQ(dbv020__01_conn_stab_to_bg(stab_re, board_re, &client), 3u);
  EXPECT_EQ(get_u32(sent(), 20), 38022u);
  EXPECT_EQ(get_u16(sent(), 24), 2u);
  EXPECT_EQ(sent()[53], 5u);                // the board's key first
  EXPECT_EQ(get_u16(sent(), 54), 1u);
  EXPECT_EQ(get_u32(sent(), 56), 20028u);
  EXPECT_EQ(get_u32(sent(), 60), 43012u);   // the control section's re
  EXPECT_EQ(sent()[69], 1u);

  uint8_t reac[4] = {1, 2, 3, 4}, bundle = 7;
  EXPECT_EQ(dbv024__01_conn_ltg_to_bndl(reac, &bundle, &client), 3u);
  EXPECT_EQ(get_u32(sent(), 20), 47023u);
  EXPECT_EQ(sent()[55], 4u);
  EXPECT_EQ(get_u32(sent(), 62), 92007u);
  EXPECT_EQ(sent()[70], 7u);
}

TEST_F(Views, DisconnectSendsOneDisconnectStepAndNoLinkStep) {
  engine.reply = [](const Bytes&) { return write_answer(10, DBV_NOT_CONNECTED); };
  uint8_t reac[4] = {1, 2, 3, 4};
  EXPECT_EQ(dbv024__01_disc_ltg_from_bndl(reac, &client), 2u);
  EXPECT_EQ(get_u32(sent(), 0), 10u);
  EXPECT_EQ(get_u16(sent(), 32), 1u);
  EXPECT_EQ(get_u32(sent(), 34), 20080u);
  EXPECT_EQ(get_u16(sent(), 46), 0u);
  EXPECT_EQ(engine.payload.size(), 48u);
}

TEST_F(Views, DirectClientsBuildInTheEnginesBufferAndPassTheListStraight) {
  engine.reply = [](const Bytes&) { return write_answer(8); };
  void* direct = std::calloc(1, DBV_DIRECT_BUFFER_SIZE);
  dbv_client_t c{};
  c.client_kind = DBV_CLIENT_KIND_DIRECT;
  c.database_number = 1;
  c.direct_request_buffer = platform::handle_register(direct, DBV_DIRECT_BUFFER_SIZE, platform::HandleKind::DirectBuffer);
  uint8_t re[2] = {1, 2}, state = 1;
  EXPECT_EQ(dbv012__02_set_bg_btzust(re, &state, &c), 0u);
  EXPECT_TRUE(engine.was_direct);
  EXPECT_EQ(get_u32(direct, 0), 8u);
  EXPECT_EQ(c.client_kind, DBV_CLIENT_KIND_DIRECT);
  platform::handle_release(c.direct_request_buffer);
  std::free(direct);
}

TEST_F(Views, ABlockWithoutALiveRequestBufferAnswersElevenAndSendsNothing) {
  dbv_client_t forged{};
  forged.request_buffer = 0x7777;
  uint8_t re[2] = {1, 2};
  std::array<uint8_t, 52> out{};
  EXPECT_EQ(dbv012__01_get_baugruppe(re, out.data(), &forged), 11u);
  dbv_client_t freed{};
  dbv__get_client_info(0, 0, &freed);
  dbv__free_client(&freed);
  EXPECT_EQ(dbv012__01_get_baugruppe(re, out.data(), &freed), 11u);
  EXPECT_EQ(dbv012__01_get_baugruppe(re, out.data(), nullptr), 11u);
  EXPECT_EQ(engine.calls, 0);
}

TEST(ViewsFromC, CCallersReachTheViewsByTheirPlainNames) {
  FakeEngine engine;
  engine.reply = [](const Bytes& p) { return AnswerEntry(get_u32(p.data(), 0), DBV_NOT_FOUND).done(); };
  dbv_client_t c{};
  ASSERT_EQ(c_caller_get_client(&c), 0u);
  uint8_t re[2] = {1, 2}, board[52];
  EXPECT_EQ(c_caller_get_board(re, board, &c), 1u);
  EXPECT_EQ(engine.sent_client.view_family, 12u);
  uint8_t list[12] = {12};
  EXPECT_EQ(c_caller_download_holidays(list, &c), 1u);
  EXPECT_EQ(engine.sent_client.view_family, 3u);
  EXPECT_EQ(c_caller_timer(&c), 1u);
  EXPECT_EQ(engine.sent_client.view_operation, 5u);
  dbv__free_client(&c);
}

TEST_F(Views, GenericViewsRefuseWhatARequestCannotCarry) {
  std::vector<uint8_t> key(5000, 1);
  uint8_t out[4];
  EXPECT_EQ(dbv000__01_gen_get_one_attr(38022, key.data(), 5000, 38007, out, 1, &client), 13u);
  EXPECT_EQ(dbv000__01_gen_get_one_attr(38022, key.data(), 70000, 38007, out, 1, &client), 13u);
  EXPECT_EQ(dbv000__01_gen_set_one_attr(38022, 2, key.data(), 38007, 4090, key.data(), 12, 6, 1, &client), 13u);
  EXPECT_EQ(engine.calls, 0);
}

TEST_F(Views, GenericReadsAndDownloadsUseTheCallersConstants) {
  engine.reply = [](const Bytes&) { return AnswerEntry(7).echo(1, 1).field(38007, {4}).u16(0).u16(0).done(); };
  uint8_t re[2] = {1, 2}, state = 0;
  ASSERT_EQ(dbv000__01_gen_get_one_attr(38022, re, 2, 38007, &state, 1, &client), 0u);
  EXPECT_EQ(state, 4u);
  EXPECT_EQ(engine.sent_client.view_family, 0u);
  EXPECT_EQ(engine.sent_client.view_operation, 7u);

  engine.reply = [](const Bytes&) { return holidays(3); };
  std::array<uint8_t, 12 + 24> list{};
  platform::put_u16(list.data(), 0, 36);
  ASSERT_EQ(dbv000__01_gen_dld_get_recs(30001, nullptr, 4, 8, 5, 0, list.data(), &client), 0u);
  EXPECT_EQ(engine.sent_client.view_operation, 9u);
  EXPECT_EQ(get_u32(list.data(), 4), 3u);
  EXPECT_EQ(get_u32(list.data(), 12 + 16 + 4), 1002u);
}

}  // namespace
