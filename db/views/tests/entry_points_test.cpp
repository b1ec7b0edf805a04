// The views library's own entry points: client blocks, transactions, user functions,
// administration blocks and notification requests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>

#include "fake_engine.h"
#include "platform/paths.h"
#include "recstore/test_support.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using test::AnswerEntry;
using test::Bytes;
using test::Client;
using test::FakeEngine;

// Calls the dbv__ entry points with a client block and checks the return code and whatever the
// call wrote back. Where a FakeEngine is in scope, it takes the request in place of the real
// engine, and the test then reads the command, the payload and the client block that were sent.
// Payload fields are read at fixed byte offsets. The fake holds only the latest request, so the
// checks must come before the next call. Tests that run without it either need no engine or start
// from recstore__reset_for_tests.
TEST(ClientBlock, GetClientInfoFillsTheBlockAndFreeClientReleasesItsBuffer) {
  dbv_client_t c;
  // A non-zero fill makes the zero checks below meaningful: a field the call forgot to set would
  // read 0xABABABAB.
  std::memset(&c, 0xAB, sizeof c);
  ASSERT_EQ(dbv__get_client_info(3, 1, &c), 0u);
  EXPECT_EQ(c.process_id, static_cast<uint32_t>(getpid()));
  EXPECT_EQ(c.client_kind, 0u);
  EXPECT_EQ(c.explicit_transaction, 0u);
  EXPECT_EQ(c.database_number, 1u);
  EXPECT_EQ(c.direct_request_buffer, 0u);
  size_t size = 0;
  auto* buffer = static_cast<uint8_t*>(
      platform::handle_resolve(c.request_buffer, platform::HandleKind::RequestBuffer, &size));
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, DBV_REQUEST_BUFFER_SIZE);
  EXPECT_EQ(buffer[0], 0u);
  EXPECT_EQ(buffer[DBV_REQUEST_BUFFER_SIZE - 1], 0u);

  uint32_t handle = c.request_buffer;
  EXPECT_EQ(dbv__free_client(&c), 0u);
  EXPECT_EQ(c.request_buffer, handle);  // fields keep their values
  EXPECT_EQ(platform::handle_resolve(handle, platform::HandleKind::RequestBuffer), nullptr);
  EXPECT_EQ(dbv__free_client(&c), 0u);  // a second free finds nothing to free
  // The block still holds its old handle value, which no longer resolves, so the request ends with
  // the same 11 as a missing answer.
  EXPECT_EQ(dbv__start_transaction(&c), 11u);
}

TEST(ClientBlock, FreeClientLeavesTheEnginesDirectBufferToTheEngine) {
  void* direct = std::calloc(1, DBV_DIRECT_BUFFER_SIZE);
  // Client overloads operator&, so &c here and in the later tests yields the inner dbv_client_t,
  // not the wrapper. Its destructor frees the block once more at the end of the scope, which the
  // test above shows to be harmless.
  Client c;
  c.block.direct_request_buffer =
      platform::handle_register(direct, DBV_DIRECT_BUFFER_SIZE, platform::HandleKind::DirectBuffer);
  dbv__free_client(&c);
  EXPECT_EQ(platform::handle_resolve(c.block.direct_request_buffer, platform::HandleKind::DirectBuffer), direct);
  // The test allocated this buffer, so it also cleans up: the handle goes first, so that it never
  // resolves to freed memory.
  platform::handle_release(c.block.direct_request_buffer);
  std::free(direct);
}

TEST(Transactions, EachSendsATwentyByteEntryWithItsOperationNumber) {
  FakeEngine engine;
  // Only operation 1 gets a non-zero result, 6, which shows that the entry point returns the
  // answer's result word and not a constant.
  engine.reply = [](const Bytes& p) { return AnswerEntry(get_u32(p.data(), 0), get_u32(p.data(), 0) == 1 ? 6 : 0).done(); };
  Client c;
  struct Case {
    uint32_t (*entry)(dbv_client_t*);
    uint32_t op;
    uint16_t operation;
    uint32_t result;
  } cases[] = {{dbv__start_transaction, 1, 14, 6}, {dbv__commit_transaction, 2, 15, 0},
               {dbv__abort_transaction, 3, 16, 0}, {dbv__lock_save_begin, 4, 17, 0},
               {dbv__lock_save_end, 5, 18, 0}};
  for (const Case& k : cases) {
    // Set again in each round, so the zero expected in the sent block must come from the call
    // itself and not from an earlier round.
    c.block.state_write = 1;
    EXPECT_EQ(k.entry(&c), k.result) << k.op;
    EXPECT_EQ(engine.command, 10u);
    ASSERT_EQ(engine.payload.size(), 20u);
    EXPECT_EQ(get_u32(engine.payload.data(), 0), k.op);
    EXPECT_EQ(get_u16(engine.payload.data(), 4), 20u);
    EXPECT_EQ(get_u32(engine.payload.data(), 8), 0u);
    EXPECT_EQ(engine.sent_client.view_family, 0u);
    EXPECT_EQ(engine.sent_client.view_operation, k.operation);
    EXPECT_EQ(engine.sent_client.state_write, 0u);
  }
}

TEST(Transactions, NoEngineAnswerGivesEleven) {
  FakeEngine engine;  // answers nothing
  Client c;
  // The default reply is empty, which the fake turns into a null answer. A null client gives the
  // same code.
  EXPECT_EQ(dbv__commit_transaction(&c), 11u);
  EXPECT_EQ(dbv__start_transaction(nullptr), 11u);
}

TEST(UserFunction, SendsHeadAndInputAndCopiesTheOutputBack) {
  FakeEngine engine;
  engine.reply = [](const Bytes& p) {
    // Keeps the 12-byte head of the request, adds six characters without the terminating zero, and
    // corrects the length at offset 4 to 12 + 6 = 18. The output length the caller sees follows
    // from that value.
    Bytes out(p.begin(), p.begin() + 12);
    const char text[] = "answer";
    out.insert(out.end(), text, text + 6);
    platform::put_u16(out.data(), 4, static_cast<uint16_t>(out.size()));
    return out;
  };
  Client c;
  const char input[] = "abc";
  char output[16] = {};
  // Used in both directions: 3 input bytes on the way in, 6 output bytes after the call.
  uint32_t length = 3;
  ASSERT_EQ(dbv__user_function(&c, 7, input, output, &length), 0u);
  EXPECT_EQ(engine.command, 12u);
  // Function 7 travels as operation 27, and function 34 in the next test as 54: the function
  // number plus 20 in both cases.
  EXPECT_EQ(engine.sent_client.view_operation, 27u);
  EXPECT_EQ(get_u32(engine.payload.data(), 0), 7u);
  EXPECT_EQ(get_u16(engine.payload.data(), 4), 15u);
  EXPECT_EQ(std::memcmp(engine.payload.data() + 12, "abc", 3), 0);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(std::string(output, 6), "answer");
}

TEST(UserFunction, EmptyInputSendsTheHeadAloneAndEmptyOutputSetsLengthZero) {
  FakeEngine engine;
  // The echoed head still carries length 12, so no output bytes follow it, and the caller's buffer
  // must stay untouched.
  engine.reply = [](const Bytes& p) { return Bytes(p.begin(), p.begin() + 12); };
  Client c;
  uint32_t length = 0;
  char output = 'x';
  ASSERT_EQ(dbv__user_function(&c, 34, nullptr, &output, &length), 0u);
  EXPECT_EQ(get_u16(engine.payload.data(), 4), 12u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(output, 'x');
  EXPECT_EQ(engine.sent_client.view_operation, 54u);
}

TEST(UserFunction, NoAnswerLeavesTheLengthAndOversizeInputIsRefused) {
  FakeEngine engine;
  Client c;
  uint32_t length = 2;
  EXPECT_EQ(dbv__user_function(&c, 1, "ab", nullptr, &length), 11u);
  EXPECT_EQ(length, 2u);
  // The entry length is a 16-bit field, and 12 + 70000 would wrap to 4476. The call is refused
  // with 13 before anything is sent, so the call count stays at 1 from the request above.
  length = 70000;
  EXPECT_EQ(dbv__user_function(&c, 1, "ab", nullptr, &length), 13u);
  EXPECT_EQ(engine.calls, 1);
}

// An administration answer that repeats the request block with `status` in its first word.
Bytes admin_answer(const Bytes& request, uint32_t status) {
  // The minimum keeps the end iterator inside a short request; the resize then pads the block with
  // zeros to 400 bytes.
  Bytes block(request.begin(), request.begin() + std::min<size_t>(request.size(), 400));
  block.resize(400);
  platform::put_u32(block.data(), 0, status);
  return block;
}

TEST(Administration, OpenKeepsATerminatingZeroBehindAWorkingPathOf151Characters) {
  FakeEngine engine;
  engine.reply = [](const Bytes& p) { return admin_answer(p, 0); };
  std::string path = "/" + std::string(150, 'p');
  ASSERT_EQ(path.size(), 151u);
  EXPECT_EQ(dbv__win32_recstore_open(path.c_str()), 0u);
  EXPECT_EQ(engine.command, 23u);
  // Only a lower bound, because the fake measures these requests with malloc_usable_size, which
  // may exceed the size that was asked for.
  ASSERT_GE(engine.payload.size(), 360u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(engine.payload.data()) + 208), path);
  // The path fills bytes 208 to 358 (208 + 151 = 359), so this is the byte that terminates it.
  EXPECT_EQ(engine.payload[359], 0u);
  for (size_t i = 0; i < 208; ++i) ASSERT_EQ(engine.payload[i], 0u) << i;
  // Its own client block: this process, framed, nothing else.
  EXPECT_EQ(engine.sent_client.process_id, static_cast<uint32_t>(getpid()));
  EXPECT_EQ(engine.sent_client.database_number, 0u);

  int calls = engine.calls;
  // One character more, 152, would leave no room for that zero. Too long and null both give 17
  // without reaching the engine.
  EXPECT_EQ(dbv__win32_recstore_open((path + "x").c_str()), 17u);
  EXPECT_EQ(dbv__win32_recstore_open(nullptr), 17u);
  EXPECT_EQ(engine.calls, calls);
}

TEST(Administration, BlocksCarryTheDatabaseNumberAndPathsAtTheirPlaces) {
  FakeEngine engine;
  // Status 19 in the answer's first word must come back as the return value of each of the four
  // commands.
  engine.reply = [](const Bytes& p) { return admin_answer(p, 19); };
  Client c;
  c.block.database_number = 1;

  EXPECT_EQ(dbv__win32_recstore_load("/src", "/work", &c), 19u);
  EXPECT_EQ(engine.command, 25u);
  EXPECT_EQ(get_u32(engine.payload.data(), 4), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(engine.payload.data()) + 8, "/src");
  EXPECT_STREQ(reinterpret_cast<const char*>(engine.payload.data()) + 208, "/work");

  EXPECT_EQ(dbv__win32_recstore_export("/target", &c), 19u);
  EXPECT_EQ(engine.command, 19u);
  EXPECT_STREQ(reinterpret_cast<const char*>(engine.payload.data()) + 8, "/target");

  EXPECT_EQ(dbv__win32_recstore_dump(&c), 19u);
  EXPECT_EQ(engine.command, 17u);
  EXPECT_EQ(get_u32(engine.payload.data(), 4), 1u);

  EXPECT_EQ(dbv__win32_recstore_close(), 19u);
  EXPECT_EQ(engine.command, 24u);

  int calls = engine.calls;
  // The first path starts at byte 8 and the second at 208, which leaves 200 bytes: 199 characters
  // and a zero. A path of 200 is refused with 13, where open uses 17.
  EXPECT_EQ(dbv__win32_recstore_export(std::string(200, 'd').c_str(), &c), 13u);
  EXPECT_EQ(engine.calls, calls);
}

TEST(Administration, VersionListCopiesWordsOneToFour) {
  FakeEngine engine;
  engine.reply = [](const Bytes&) {
    Bytes block(400);
    // Word 0 stays zero as the status; words 1 to 4, at offsets 4 to 16, become 101 to 104.
    for (uint32_t i = 1; i <= 4; ++i) platform::put_u32(block.data(), 4 * i, 100 + i);
    return block;
  };
  uint32_t v[4] = {};
  EXPECT_EQ(dbv__win32_recstore_get_versions(&v[0], &v[1], &v[2], &v[3]), 0u);
  EXPECT_EQ(engine.command, 16u);
  EXPECT_EQ(v[0], 101u);
  EXPECT_EQ(v[3], 104u);
}

TEST(Administration, CommandsReachTheEngine) {
  recstore__reset_for_tests();
  std::string dir = platform::make_temp_dir("views-admin");
  Client c;
  ASSERT_EQ(dbv__win32_recstore_open(dir.c_str()), 0u);
  uint32_t v[4] = {7, 7, 7, 7};
  EXPECT_EQ(dbv__win32_recstore_get_versions(&v[0], &v[1], &v[2], &v[3]), 0u);
  EXPECT_NE(v[0], 7u);
  EXPECT_EQ(dbv__win32_recstore_dump(&c), 0u);
  EXPECT_EQ(dbv__win32_recstore_close(), 0u);
  // Resets again before the directory is removed, so that no store state tied to it carries over
  // into later tests.
  recstore__reset_for_tests();
  platform::remove_tree(dir);
}

TEST(Notification, EveryRequestAnswersElevenAndClearsTheWordItNames) {
  recstore__reset_for_tests();
  Client c;
  // Every word starts as 9, so a zero can only have been written by the call. Instance requests
  // clear word 0, object class requests word 1. The arrays are refilled between calls because a
  // word that is already zero would prove nothing.
  auto instance = [] { std::array<uint32_t, 4> a{9, 9, 9, 9}; return a; };
  auto objclass = [] { std::array<uint32_t, 8> a; a.fill(9); return a; };
  auto i1 = instance(), i2 = instance();
  auto o1 = objclass(), o2 = objclass();
  EXPECT_EQ(dbv__crt_notify_instance(i1.data(), 5, 3, "abc", &c), 11u);
  EXPECT_EQ(i1[0], 0u);
  i1 = instance();
  EXPECT_EQ(dbv__del_notify_instance(i1.data(), 5, 0, nullptr, &c), 11u);
  EXPECT_EQ(i1[0], 0u);
  i1 = instance();
  EXPECT_EQ(dbv__change_notify_instance(i1.data(), i2.data(), &c), 11u);
  EXPECT_EQ(i1[0], 0u);
  EXPECT_EQ(i2[0], 0u);
  EXPECT_EQ(i2[1], 9u);
  EXPECT_EQ(dbv__crt_notify_objclass(o1.data(), &c), 11u);
  EXPECT_EQ(o1[1], 0u);
  EXPECT_EQ(o1[0], 9u);
  o1 = objclass();
  EXPECT_EQ(dbv__del_notify_objclass(o1.data(), &c), 11u);
  EXPECT_EQ(o1[1], 0u);
  o1 = objclass();
  EXPECT_EQ(dbv__change_notify_objclass(o1.data(), o2.data(), &c), 11u);
  EXPECT_EQ(o1[1], 0u);
  EXPECT_EQ(o2[1], 0u);
}

TEST(Notification, RequestBlocksHaveTheirKindsAndLengths) {
  FakeEngine engine;
  Client c;
  std::array<uint32_t, 4> i1{1, 2, 3, 4}, i2{5, 6, 7, 8};
  std::array<uint32_t, 8> o1{}, o2{};
  struct Case {
    std::function<uint32_t()> call;
    // Kinds and operation numbers run in different orders, so neither can be derived from the
    // other. Create is 32 + 5 data bytes = 37, and delete without data stops at 32. The object
    // class lengths 44 and 76 differ by 32, one more eight-word array.
    uint32_t kind, length;
    uint16_t operation;
  } cases[] = {
      {[&] { return dbv__crt_notify_instance(i1.data(), 77, 5, "hello", &c); }, 0, 37, 1},
      {[&] { return dbv__del_notify_instance(i1.data(), 77, 0, nullptr, &c); }, 2, 32, 2},
      {[&] { return dbv__crt_notify_objclass(o1.data(), &c); }, 3, 44, 3},
      {[&] { return dbv__del_notify_objclass(o1.data(), &c); }, 5, 44, 4},
      {[&] { return dbv__change_notify_instance(i1.data(), i2.data(), &c); }, 1, 28, 5},
      {[&] { return dbv__change_notify_objclass(o1.data(), o2.data(), &c); }, 4, 76, 6},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.call(), 11u);
    EXPECT_EQ(engine.command, 11u);
    EXPECT_EQ(get_u32(engine.payload.data(), 0), k.kind);
    EXPECT_EQ(get_u32(engine.payload.data(), 4), k.length);
    EXPECT_EQ(engine.sent_client.view_operation, k.operation);
  }
  // The process value and the data follow the instance.
  dbv__crt_notify_instance(i1.data(), 77, 5, "hello", &c);
  // The create call is repeated because the loop left its last row in the payload. The process
  // value takes bytes 28 to 31 and the data starts at 32, which agrees with the length of 37.
  EXPECT_EQ(get_u32(engine.payload.data(), 28), 77u);
  EXPECT_EQ(std::memcmp(engine.payload.data() + 32, "hello", 5), 0);
}

}  // namespace
