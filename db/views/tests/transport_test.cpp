/*
 * Sends raw commands through dbv::transmit against a freshly reset record store, checks the answer
 * and the client block that comes back, and checks that an unregistered buffer handle resolves to
 * nullptr.
 */
#include <gtest/gtest.h>

#include "platform/bytes.h"
#include "recstore/test_support.h"
#include "transport.h"

namespace {

TEST(Transport, UnknownCommandBecomesNoAnswerResult) {
  recstore__reset_for_tests();
  dbv_client_t client{};
  client.database_number = 1;
  uint8_t payload[20] = {};
  dbv::Answer a = dbv::transmit(&client, RECSTORE_CMD_NOTIFY, payload, sizeof payload);
  EXPECT_EQ(a.result(), DBV_NO_ANSWER);
}

TEST(Transport, FramedAnswerCopiesClientBlockBack) {
  recstore__reset_for_tests();
  dbv_client_t client{};
  client.database_number = 1;
  client.state_write = 1;
  uint8_t uf[12] = {};
  platform::put_u32(uf, 0, 6);
  platform::put_u16(uf, 4, 12);
  dbv::Answer a = dbv::transmit(&client, RECSTORE_CMD_USER_FUNCTION, uf, sizeof uf);
  // The u16 12 sent at offset 4 has to reappear at offset 4 of the answer's entry.
  EXPECT_EQ(platform::get_u16(a.entry(), 4), 12u);
  EXPECT_EQ(client.client_kind, 0u);
  // The 1 set before the call moves into previous_state_write, which shows the block was written
  // back.
  EXPECT_EQ(client.state_write, 0u);
  EXPECT_EQ(client.previous_state_write, 1u);
  EXPECT_NE(client.connection, 0u);
}

TEST(Transport, ForgedRequestBufferHandleNamesNothing) {
  dbv_client_t client{};
  client.request_buffer = 0x12345678;
  size_t size = 0;
  EXPECT_EQ(dbv::request_buffer(&client, &size), nullptr);
  client.client_kind = DBV_CLIENT_KIND_DIRECT;
  EXPECT_EQ(dbv::request_buffer(&client, &size), nullptr);
}

}  // namespace
