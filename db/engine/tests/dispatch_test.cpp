#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "instance.h"
#include "platform/bytes.h"
#include "recstore/recstore.h"
#include "recstore/test_support.h"

namespace {

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override { recstore__reset_for_tests(); }

  // A framed request as a view builds it.
  static void* message(uint32_t command, const dbv_client_t& client, const void* payload, size_t n) {
    auto* m = static_cast<uint8_t*>(std::calloc(1, RECSTORE_MESSAGE_HEAD + n));
    platform::put_u32(m, 0, command);
    std::memcpy(m + 4, &client, sizeof client);
    if (n) std::memcpy(m + RECSTORE_MESSAGE_HEAD, payload, n);
    return m;
  }

  static dbv_client_t client() {
    dbv_client_t c{};
    c.process_id = 42;
    c.database_number = 1;
    return c;
  }
};

TEST_F(Dispatch, CommandsWithoutHandlerAnswerNullAndFreeTheRequest) {
  // The request is freed by the engine; LeakSanitizer reports it otherwise.
  for (uint32_t command : {11u, 13u, 14u, 15u, 18u, 20u, 21u, 22u, 9u, 26u, 0xFFFFFFFFu}) {
    uint8_t payload[16] = {};
    EXPECT_EQ(recstore__win32_interface(message(command, client(), payload, sizeof payload)), nullptr) << command;
  }
  EXPECT_EQ(recstore__win32_interface(nullptr), nullptr);
  // A block too short to hold the head is refused as well.
  EXPECT_EQ(recstore__win32_interface(std::calloc(1, 8)), nullptr);
}

TEST_F(Dispatch, UserFunctionAnswersHeadAndMovesStateWriteFlag) {
  // Function 6 and numbers above 21 call nothing: the head comes back with total length 12 and
  // the result word as sent. An unbuilt function answers the same way.
  for (uint32_t fn : {6u, 22u, 1000u}) {
    uint8_t uf[16] = {};
    platform::put_u32(uf, 0, fn);
    platform::put_u16(uf, 4, 16);
    platform::put_u32(uf, 8, 77);
    dbv_client_t c = client();
    c.state_write = 1;
    auto* answer = static_cast<uint8_t*>(recstore__win32_interface(message(12, c, uf, sizeof uf)));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(platform::get_u32(answer, 0), 12u);
    dbv_client_t back;
    std::memcpy(&back, answer + 4, sizeof back);
    EXPECT_EQ(back.client_kind, 0u);  // kind 3 lives only inside the call
    EXPECT_EQ(back.state_write, 0u);
    EXPECT_EQ(back.previous_state_write, 1u);
    EXPECT_EQ(back.direct_request_buffer, 0u);
    EXPECT_EQ(back.connection, recstore__connection(1)->handle);
    EXPECT_NE(back.connection, 0u);
    EXPECT_EQ(platform::get_u32(answer, 40), fn);
    EXPECT_EQ(platform::get_u16(answer, 44), 12u);
    EXPECT_EQ(platform::get_u32(answer, 48), 77u);
    std::free(answer);
  }
}

TEST_F(Dispatch, WrongDatabaseNumberAnswersNothing) {
  dbv_client_t c = client();
  c.database_number = 7;
  uint8_t uf[12] = {};
  EXPECT_EQ(recstore__win32_interface(message(12, c, uf, sizeof uf)), nullptr);
}

TEST_F(Dispatch, DirectEntryRefusesForgedConnectionHandles) {
  uint8_t list[20] = {};
  platform::put_u32(list, 0, 4);
  platform::put_u16(list, 4, 20);
  dbv_client_t c = client();
  c.client_kind = 3;
  uint32_t length = 99;
  for (uint32_t forged : {0u, 1u, 0xdeadbeefu}) {
    c.connection = forged;
    EXPECT_EQ(recstore__user_function_access(list, &c, &length), nullptr);
  }
  EXPECT_EQ(length, 99u);
}

TEST_F(Dispatch, InstanceTableStartsClosed) {
  for (int i = 0; i < 2; ++i) {
    recstore_instance* inst = recstore__instance(i);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->connections[0].owning_process, 0u);
    EXPECT_EQ(inst->connections[0].opened, 0u);
    EXPECT_STREQ(inst->connections[0].name, "dbm");
    EXPECT_STREQ(inst->connections[1].name, "dbx");
    EXPECT_EQ(inst->connections[1].database_number, 1u);
    EXPECT_EQ(inst->connections[1].start_flag, 255u);
  }
  EXPECT_EQ(recstore__instance(2), nullptr);
}

}  // namespace
