// The views against the real engine and a real configuration database.
//
// Every step and check goes through the views, the database's open and close included.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database_fixture.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "descriptors.h"
#include "instance.h"
#include "pattern.h"
#include "platform/bytes.h"
#include "platform/handles.h"
#include "recstore/recstore.h"
#include "transport.h"

namespace {

using platform::get_u32;

class EndToEnd : public ViewsDatabase {};

TEST_F(EndToEnd, SystemDectRecordIsCreatedUnderTheServiceRecordAndReadBack) {
  std::array<uint8_t, 252> service{};
  platform::put_u16(service.data(), 92, 1);  // anlagen_key
  std::memcpy(service.data() + 212, "4711", 4);
  ASSERT_EQ(dbv001__01_crt_anlage_service(service.data(), &client_), 0u);

  std::array<uint8_t, 34> dect{};
  platform::put_u16(dect.data(), 0, 1);   // anlagen_key
  platform::put_u16(dect.data(), 2, 64);  // dect_pp_max
  std::memcpy(dect.data() + 4, "ACODE01", 7);
  dect[26] = 2;                           // dect_net_type
  ASSERT_EQ(dbv001__03_crt_anlage_dect(dect.data(), &client_), 0u);

  uint16_t key = 1;
  std::array<uint8_t, 34> read{};
  ASSERT_EQ(dbv001__03_get_anlage_dect(&key, read.data(), &client_), 0u);
  EXPECT_EQ(read, dect);

  uint8_t wild = 1;
  ASSERT_EQ(dbv001__03_set_anl_dect_enrwild(&key, &wild, &client_), 0u);
  ASSERT_EQ(dbv001__03_get_anlage_dect(&key, read.data(), &client_), 0u);
  EXPECT_EQ(read[30], 1u);
  EXPECT_EQ(read[26], 2u);

  // A DECT record whose system key names no service record is not created.
  platform::put_u16(dect.data(), 0, 2);
  EXPECT_EQ(dbv001__03_crt_anlage_dect(dect.data(), &client_), 3u);
  key = 2;
  EXPECT_EQ(dbv001__03_get_anlage_dect(&key, read.data(), &client_), 1u);
}

TEST_F(EndToEnd, SystemRecordsFindTheirServiceRecordAtTheirOwnKeyOffset) {
  std::array<uint8_t, 252> service{};
  platform::put_u16(service.data(), 92, 1);
  ASSERT_EQ(dbv001__01_crt_anlage_service(service.data(), &client_), 0u);

  std::array<uint8_t, 96> sonst{};
  platform::put_u32(sonst.data(), 0, 77);  // anl_id_zaehler
  platform::put_u16(sonst.data(), 64, 1);  // anlagen_key
  sonst[84] = 5;                           // anl_vq_schwell
  ASSERT_EQ(dbv001__14_crt_anlage_sonst(sonst.data(), &client_), 0u);
  std::array<uint8_t, 36> fernvw{};
  platform::put_u16(fernvw.data(), 4, 1);
  ASSERT_EQ(dbv001__18_crt_anlage_fernvw(fernvw.data(), &client_), 0u);
  std::array<uint8_t, 28> musik{};
  platform::put_u16(musik.data(), 20, 1);
  musik[22] = 3;  // kanal
  ASSERT_EQ(dbv001__19_crt_anl_musik(musik.data(), &client_), 0u);
  platform::put_u16(musik.data(), 20, 2);
  EXPECT_EQ(dbv001__19_crt_anl_musik(musik.data(), &client_), 3u);

  uint16_t key = 1;
  uint16_t ports[2] = {5, 7};
  ASSERT_EQ(dbv001__14_set_port_anz(&key, ports, &client_), 0u);
  std::array<uint8_t, 96> read{};
  ASSERT_EQ(dbv001__14_get_anlage_sonst(&key, read.data(), &client_), 0u);
  EXPECT_EQ(platform::get_u16(read.data(), 66), 5u);
  EXPECT_EQ(platform::get_u16(read.data(), 68), 7u);
  EXPECT_EQ(get_u32(read.data(), 0), 77u);
  EXPECT_EQ(read[84], 5u);

  uint8_t channel_key[4] = {1, 0, 3, 0};
  std::array<uint8_t, 28> channel{};
  ASSERT_EQ(dbv001__19_get_anl_musik(channel_key, channel.data(), &client_), 0u);
  EXPECT_EQ(channel[22], 3u);
}

TEST_F(EndToEnd, HolidaysDownloadInDateOrder) {
  const uint32_t dates[] = {20261226, 20260101, 20261225};
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t holiday[2] = {i + 1, dates[i]};
    ASSERT_EQ(dbv003__01_crt_feiertag(holiday, &client_), 0u);
  }
  uint32_t duplicate[2] = {9, 20261225};
  EXPECT_EQ(dbv003__01_crt_feiertag(duplicate, &client_), 4u);

  std::array<uint8_t, 12 + 10 * 8> list{};
  platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  ASSERT_EQ(dbv003__01_dld_feiertag(nullptr, list.data(), 10, 0, &client_), 0u);
  ASSERT_EQ(get_u32(list.data(), 4), 3u);
  EXPECT_EQ(get_u32(list.data(), 12 + 4), 20260101u);
  EXPECT_EQ(get_u32(list.data(), 20 + 4), 20261225u);
  EXPECT_EQ(get_u32(list.data(), 28 + 4), 20261226u);

  // Room for two of the three; then upward from the key after the first date.
  platform::put_u16(list.data(), 0, 12 + 2 * 8);
  ASSERT_EQ(dbv003__01_dld_feiertag(nullptr, list.data(), 10, 0, &client_), 0u);
  EXPECT_EQ(get_u32(list.data(), 4), 2u);
  platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  uint32_t first = 20260101;
  ASSERT_EQ(dbv003__01_dld_feiertag(&first, list.data(), 10, 1, &client_), 0u);
  ASSERT_EQ(get_u32(list.data(), 4), 2u);
  EXPECT_EQ(get_u32(list.data(), 12 + 4), 20261225u);
  // Downward from the last key: newest first, as many as the count asks.
  ASSERT_EQ(dbv003__01_dld_feiertag(nullptr, list.data(), 1, 2, &client_), 0u);
  ASSERT_EQ(get_u32(list.data(), 4), 1u);
  EXPECT_EQ(get_u32(list.data(), 12 + 4), 20261226u);

  // The generic download starts after a date that is not stored, too.
  uint32_t june = 20260601;
  platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  ASSERT_EQ(dbv000__01_gen_dld_get_recs(30001, &june, 4, 8, 10, 1, list.data(), &client_), 0u);
  ASSERT_EQ(get_u32(list.data(), 4), 2u);
  EXPECT_EQ(get_u32(list.data(), 12 + 4), 20261225u);

  uint32_t id = 0, date = 20261225;
  ASSERT_EQ(dbv003__01_get_feiertag_id_by_date(&date, &id, &client_), 0u);
  EXPECT_EQ(id, 3u);

  // A list with room for exactly all three takes them all; the next call after the last date
  // finds nothing, and a find of a missing date after the walk fails without a record.
  platform::put_u16(list.data(), 0, 12 + 3 * 8);
  ASSERT_EQ(dbv003__01_dld_feiertag(nullptr, list.data(), 10, 0, &client_), 0u);
  ASSERT_EQ(get_u32(list.data(), 4), 3u);
  EXPECT_EQ(get_u32(list.data(), 28 + 4), 20261226u);
  uint32_t last = 20261226;
  EXPECT_EQ(dbv003__01_dld_feiertag(&last, list.data(), 10, 1, &client_), DBV_NOT_FOUND);
  uint32_t missing = 20261224;
  EXPECT_EQ(dbv003__01_get_feiertag_id_by_date(&missing, &id, &client_), DBV_NOT_FOUND);
  ASSERT_EQ(dbv003__01_get_feiertag_id_by_date(&date, &id, &client_), 0u);
  EXPECT_EQ(id, 3u);
}

TEST_F(EndToEnd, BoardDeleteIsRefusedWhilePortsHangOnItAndSucceedsAfterThem) {
  std::array<uint8_t, 88> frame{};
  platform::put_u32(frame.data(), 0, 100);  // id
  frame[4] = 1;                             // rahmennr
  ASSERT_EQ(dbv010__01_crt_rahmen(frame.data(), &client_), 0u);

  std::array<uint8_t, 52> board{};
  platform::put_u32(board.data(), 0, 200);  // id
  board[33] = 1;                            // rahmennr
  board[34] = 2;                            // einbauplatz
  board[35] = 7;                            // typ
  ASSERT_EQ(dbv012__01_crt_baugruppe(board.data(), &client_), 0u);

  for (uint8_t port = 1; port <= 2; ++port) {
    std::array<uint8_t, 122> image{};
    image[95] = 1;
    image[96] = 2;
    image[97] = port;
    ASSERT_EQ(dbv013__01_crt_anschluss(image.data(), &client_), 0u) << int(port);
  }
  std::array<uint8_t, 122> orphan{};
  orphan[95] = 1;
  orphan[96] = 9;
  EXPECT_EQ(dbv013__01_crt_anschluss(orphan.data(), &client_), 3u);

  uint8_t re[2] = {1, 2};
  std::array<uint8_t, 16 + 2 * 3> ports{};
  platform::put_u16(ports.data(), 0, static_cast<uint16_t>(ports.size()));
  ASSERT_EQ(dbv012__01_get_bg_ass_anschl(re, ports.data(), &client_), 0u);
  EXPECT_EQ(get_u32(ports.data(), 8), 2u);
  EXPECT_EQ(ports[16 + 2], 1u);
  EXPECT_EQ(ports[19 + 2], 2u);

  uint8_t state = 3;
  ASSERT_EQ(dbv012__02_set_anschl_bt_zust(re, &state, &client_), 0u);
  uint8_t rea[3] = {1, 2, 2};
  std::array<uint8_t, 122> port{};
  ASSERT_EQ(dbv013__01_get_anschluss(rea, port.data(), &client_), 0u);
  EXPECT_EQ(port[101], 3u);

  // The frame and the board refuse while they own something; the board is still there.
  uint8_t rahmennr = 1;
  EXPECT_EQ(dbv010__01_del_rahmen(&rahmennr, &client_), 5u);
  EXPECT_EQ(dbv012__01_del_baugruppe(re, &client_), 5u);
  std::array<uint8_t, 52> read{};
  ASSERT_EQ(dbv012__01_get_baugruppe(re, read.data(), &client_), 0u);
  EXPECT_EQ(read, board);

  uint8_t first[3] = {1, 2, 1};
  ASSERT_EQ(dbv013__01_del_anschluss(first, &client_), 0u);
  EXPECT_EQ(dbv012__01_del_baugruppe(re, &client_), 5u);
  ASSERT_EQ(dbv013__01_del_anschluss(rea, &client_), 0u);
  EXPECT_EQ(dbv012__01_del_baugruppe(re, &client_), 0u);
  EXPECT_EQ(dbv012__01_get_baugruppe(re, read.data(), &client_), 1u);
  EXPECT_EQ(dbv010__01_del_rahmen(&rahmennr, &client_), 0u);
}

TEST_F(EndToEnd, FrameDeleteWaitsForItsControlSectionsToBeCleared) {
  std::array<uint8_t, 88> frame{};
  frame[4] = 1;
  ASSERT_EQ(dbv010__01_crt_rahmen(frame.data(), &client_), 0u);
  std::array<uint8_t, 24> stab{};
  platform::put_u32(stab.data(), 0, 300);
  stab[20] = 1;  // rahmennr
  stab[21] = 0;  // einbauplatz
  ASSERT_EQ(dbv020__01_crt_stab(stab.data(), &client_), 0u);
  std::array<uint8_t, 52> board{};
  board[33] = 1;
  board[34] = 3;
  ASSERT_EQ(dbv012__01_crt_baugruppe(board.data(), &client_), 0u);

  // The board joins the control section and finds it as its owner.
  uint8_t stab_re[2] = {1, 0}, board_re[2] = {1, 3};
  ASSERT_EQ(dbv020__01_conn_stab_to_bg(stab_re, board_re, &client_), 0u);
  std::array<uint8_t, 16 + 24> owner{};
  platform::put_u16(owner.data(), 0, static_cast<uint16_t>(owner.size()));
  ASSERT_EQ(dbv012__01_get_bg_ass_stab(board_re, owner.data(), &client_), 0u);
  EXPECT_EQ(get_u32(owner.data(), 8), 1u);
  EXPECT_EQ(get_u32(owner.data(), 16), 300u);

  uint8_t rahmennr = 1;
  ASSERT_EQ(dbv012__01_del_baugruppe(board_re, &client_), 0u);
  EXPECT_EQ(dbv010__01_del_rahmen(&rahmennr, &client_), 5u);
  ASSERT_EQ(dbv010__02_del_rah_ass_stab(&rahmennr, &client_), 0u);
  std::array<uint8_t, 24> read{};
  EXPECT_EQ(dbv020__01_get_stab(stab_re, read.data(), &client_), 1u);
  EXPECT_EQ(dbv010__01_del_rahmen(&rahmennr, &client_), 0u);
}

// The engine runs in the caller's process, so framed clients (the routines' client among them)
// get explicit transactions as well; the answer's client block carries the flag back.
TEST_F(EndToEnd, FramedClientsRunExplicitTransactions) {
  uint16_t dropped = 44, kept = 45, read = 0;
  EXPECT_EQ(dbv__start_transaction(&client_), 0u);
  EXPECT_EQ(client_.explicit_transaction, 1u);
  ASSERT_EQ(dbv005__01_crt_lm(&dropped, &client_), 0u);
  EXPECT_EQ(dbv__abort_transaction(&client_), 0u);
  EXPECT_EQ(client_.explicit_transaction, 0u);
  EXPECT_EQ(dbv005__01_get_lm(&dropped, &read, &client_), 1u);
  EXPECT_EQ(dbv__start_transaction(&client_), 0u);
  ASSERT_EQ(dbv005__01_crt_lm(&kept, &client_), 0u);
  EXPECT_EQ(dbv__commit_transaction(&client_), 0u);
  EXPECT_EQ(dbv005__01_get_lm(&kept, &read, &client_), 0u);
  EXPECT_EQ(dbv__commit_transaction(&client_), 0u);  // none open: answered, nothing happens
  EXPECT_EQ(dbv__lock_save_begin(&client_), 0u);
  EXPECT_EQ(dbv__lock_save_end(&client_), 0u);
}

// A direct client, as the engine hands one to a user function: its requests go straight to the
// interpreter, built in the engine's direct buffer, and it may run explicit transactions.
TEST_F(EndToEnd, DirectClientsOpenAndEndExplicitTransactions) {
  void* direct = std::calloc(1, DBV_DIRECT_BUFFER_SIZE);
  dbv_client_t c{};
  c.client_kind = DBV_CLIENT_KIND_DIRECT;
  c.database_number = 1;
  c.connection = recstore__connection(1)->handle;
  c.direct_request_buffer = platform::handle_register(direct, DBV_DIRECT_BUFFER_SIZE, platform::HandleKind::DirectBuffer);

  // Committed work stays; an aborted transaction is rolled back.
  uint16_t kept = 42, dropped = 43, read = 0;
  EXPECT_EQ(dbv__start_transaction(&c), 0u);
  EXPECT_EQ(c.explicit_transaction, 1u);
  ASSERT_EQ(dbv005__01_crt_lm(&kept, &c), 0u);
  EXPECT_EQ(dbv__commit_transaction(&c), 0u);
  EXPECT_EQ(c.explicit_transaction, 0u);
  EXPECT_EQ(dbv__start_transaction(&c), 0u);
  ASSERT_EQ(dbv005__01_crt_lm(&dropped, &c), 0u);
  EXPECT_EQ(dbv__abort_transaction(&c), 0u);
  EXPECT_EQ(c.explicit_transaction, 0u);
  EXPECT_EQ(dbv005__01_get_lm(&kept, &read, &client_), 0u);
  EXPECT_EQ(dbv005__01_get_lm(&dropped, &read, &client_), 1u);

  platform::handle_release(c.direct_request_buffer);
  std::free(direct);
}

// The read generation a caller keeps read answers under: it holds across reads, a write or an
// explicit transaction ends it, a direct client on the same database sees the same one, and a
// stand-in engine (whose answers the engine's state says nothing about) or no client gives 0.
void* pass_on(void* message) { return recstore__win32_interface(message); }

TEST_F(EndToEnd, ReadGenerationHoldsWhileOnlyReadsAreMade) {
  uint16_t lm = 46, read = 0;
  EXPECT_EQ(dbv005__01_get_lm(&lm, &read, &client_), 1u);
  const uint64_t g = dbv__read_generation(&client_);
  EXPECT_NE(g, 0u);
  EXPECT_EQ(dbv005__01_get_lm(&lm, &read, &client_), 1u);
  EXPECT_EQ(dbv__read_generation(&client_), g);

  dbv_client_t direct{};
  direct.client_kind = DBV_CLIENT_KIND_DIRECT;
  direct.connection = recstore__connection(1)->handle;
  EXPECT_EQ(dbv__read_generation(&direct), g);
  dbv::EngineEntryPoints previous = dbv::set_engine_for_tests({pass_on, nullptr});
  EXPECT_EQ(dbv__read_generation(&client_), 0u);
  dbv::set_engine_for_tests(previous);
  EXPECT_EQ(dbv__read_generation(nullptr), 0u);

  ASSERT_EQ(dbv005__01_crt_lm(&lm, &client_), 0u);
  EXPECT_EQ(dbv005__01_get_lm(&lm, &read, &client_), 0u);
  const uint64_t after = dbv__read_generation(&client_);
  EXPECT_NE(after, 0u);
  EXPECT_NE(after, g);
  EXPECT_EQ(dbv__start_transaction(&client_), 0u);
  EXPECT_EQ(dbv005__01_get_lm(&lm, &read, &client_), 0u);
  EXPECT_EQ(dbv__read_generation(&client_), 0u);
  EXPECT_EQ(dbv__commit_transaction(&client_), 0u);
}

// The engine answers a read of a record's whole image by key without the operation list; a
// stand-in engine that passes every message on makes the views send the list instead. Both must
// answer alike: the result, the caller's block (bytes behind the image included) and the client
// block, for records that are there and not, short keys, cut and padded images, and clients the
// engine cannot serve.
int g_forwarded = 0;
void* forward_to_engine(void* message) {
  ++g_forwarded;
  return recstore__win32_interface(message);
}

struct ReadAnswer {
  uint32_t result;
  std::vector<uint8_t> out;
  dbv_client_t client;
};

ReadAnswer read_by_key(const dbv::ViewRow& row, const void* key, const dbv_client_t& client, bool by_list) {
  dbv::EngineEntryPoints previous{};
  if (by_list) previous = dbv::set_engine_for_tests({forward_to_engine, nullptr});
  ReadAnswer a{0, std::vector<uint8_t>(row.image + 8u, 0xEE), client};
  a.result = dbv::view_read(row, key, a.out.data(), &a.client);
  if (by_list) dbv::set_engine_for_tests(previous);
  return a;
}

TEST_F(EndToEnd, ReadsByKeyAnswerAsTheirOperationListDoes) {
  for (uint32_t id : {5u, 7u}) {
    std::array<uint8_t, 72> u{};
    platform::put_u32(u.data(), 0, id);
    platform::put_u32(u.data(), 4, 900 + id);
    std::memcpy(u.data() + 59, id == 5 ? "anna" : "bert", 4);
    ASSERT_EQ(dbv241__01_crt_benutzer(u.data(), &client_), 0u);
  }
  const dbv::ViewRow by_id = {241, 3, 1, DBX__R24101_BENUTZER, 72, DBX__A24101_ID, 4, nullptr, 0, 0, 0, nullptr, 0,
                              nullptr, 0, 1};
  dbv::ViewRow cut = by_id, padded = by_id, by_login = by_id, unknown_field = by_id;
  cut.image = 60;
  padded.image = 100;
  by_login.key_field = DBX__A24101_LOGINNAME;
  by_login.key_width = 4;  // shorter than the field: padded with zeros
  unknown_field.key_field = 999999;
  dbv_client_t no_database = client_, forged_buffer = client_;
  no_database.database_number = 2;
  forged_buffer.request_buffer = 0x7654321;

  const uint32_t five = 5, six = 6;
  struct Case {
    const char* what;
    const dbv::ViewRow& row;
    const void* key;
    const dbv_client_t& client;
  } cases[] = {
      {"found", by_id, &five, client_},
      {"missing", by_id, &six, client_},
      {"cut image", cut, &five, client_},
      {"padded image", padded, &five, client_},
      {"short key", by_login, "bert", client_},
      {"short key missing", by_login, "carl", client_},
      {"unknown field", unknown_field, &five, client_},
      {"no such database", by_id, &five, no_database},
      {"no request buffer", by_id, &five, forged_buffer},
      {"no key", by_id, nullptr, client_},
  };
  auto compare = [&](const char* stage) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(stage) + ": " + c.what);
      g_forwarded = 0;
      ReadAnswer fast = read_by_key(c.row, c.key, c.client, false);
      EXPECT_EQ(g_forwarded, 0);
      ReadAnswer listed = read_by_key(c.row, c.key, c.client, true);
      EXPECT_EQ(fast.result, listed.result);
      EXPECT_EQ(fast.out, listed.out);
      EXPECT_EQ(std::memcmp(&fast.client, &listed.client, sizeof fast.client), 0);
    }
  };
  EXPECT_EQ(read_by_key(by_id, &five, client_, false).result, 0u);
  EXPECT_EQ(read_by_key(by_id, &six, client_, false).result, 1u);
  EXPECT_EQ(read_by_key(by_login, "bert", client_, false).result, 0u);
  compare("open");

  // Inside an explicit transaction a record written in it is read as well.
  ASSERT_EQ(dbv__start_transaction(&client_), 0u);
  std::array<uint8_t, 72> six_image{};
  platform::put_u32(six_image.data(), 0, 6);
  ASSERT_EQ(dbv241__01_crt_benutzer(six_image.data(), &client_), 0u);
  compare("in a transaction");
  EXPECT_EQ(read_by_key(by_id, &six, client_, false).result, 0u);
  ASSERT_EQ(dbv__abort_transaction(&client_), 0u);

  dbv__win32_recstore_close();
  EXPECT_EQ(read_by_key(by_id, &five, client_, false).result, DBV_ERROR);
  compare("closed");
}

}  // namespace
