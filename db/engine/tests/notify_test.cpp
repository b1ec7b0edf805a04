// Change notification: undo log, notification buffers, dictionary sizes, reported operations.
#include "oplist_fixture.h"

namespace oplist_test {
namespace {

TEST_F(OplistTest, UndoLogGrowsAndRollbackRestoresEveryChange) {
  netdb::Address board = add_board(1, 0, "keep");
  netdb::Address team = add_team(7);
  netdb::Address port = add_port(1, 1, 10);
  connect(board, BOARD_PORT, port);
  connect(team, TEAM_PORT, port);
  std::string before = snapshot();

  dbv_client_t c = direct_client();
  ASSERT_EQ(recstore__undo_open(&c), 0);
  EXPECT_FALSE(recstore__undo_explicit(conn_));
  // More than 8,000 bytes of field writes, then every other kind of change.
  ASSERT_EQ(task_->make_current(board), 0);
  for (int i = 0; i < 300; ++i) {  // 36 bytes each
    std::vector<uint8_t> name(20, uint8_t('a' + i % 26));
    ASSERT_EQ(recstore__logged_write_field(conn_, BOARD_NAME, name.data()), 0);
  }
  EXPECT_GT(recstore__undo_size(conn_), 8000u);
  std::vector<uint8_t> img(PORT_SIZE, 0);
  platform::put_u16(img.data(), 0, 1);
  platform::put_u16(img.data(), 2, 2);
  ASSERT_EQ(recstore__logged_create(conn_, PORT, img.data()), 0);
  ASSERT_EQ(task_->make_current(board), 0);
  ASSERT_EQ(task_->set_owner_from_current(BOARD_PORT), 0);
  netdb::Address fresh = 0;
  ASSERT_EQ(task_->key_find(PORT_REA, img.data()), 0);
  task_->current_address(&fresh);
  ASSERT_EQ(recstore__logged_connect(conn_, BOARD_PORT), 0);
  ASSERT_EQ(task_->make_current(port), 0);
  ASSERT_EQ(task_->set_member_from_current(TEAM_PORT), 0);
  ASSERT_EQ(recstore__logged_disconnect(conn_, TEAM_PORT), 0);
  ASSERT_EQ(task_->make_current(port), 0);
  std::vector<uint8_t> changed(PORT_SIZE, 0);
  platform::put_u16(changed.data(), 0, 1);
  platform::put_u16(changed.data(), 2, 1);
  platform::put_u32(changed.data(), 4, 777);
  ASSERT_EQ(recstore__logged_write_record(conn_, changed.data()), 0);
  EXPECT_NE(snapshot(), before);

  EXPECT_EQ(recstore__undo_rollback(conn_), 0);
  EXPECT_EQ(conn_->undo_log, nullptr);
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(exists(fresh));
}

TEST_F(OplistTest, ExplicitLogStaysEmptyAndDiscardReplaysNothing) {
  netdb::Address board = add_board(1, 0, "old");
  dbv_client_t c = direct_client();
  c.explicit_transaction = 1;
  ASSERT_EQ(recstore__undo_open(&c), 0);
  EXPECT_TRUE(recstore__undo_explicit(conn_));
  ASSERT_EQ(task_->make_current(board), 0);
  std::vector<uint8_t> name(20, 'n');
  ASSERT_EQ(recstore__logged_write_field(conn_, BOARD_NAME, name.data()), 0);
  EXPECT_EQ(recstore__undo_size(conn_), 0u);

  c.explicit_transaction = 0;
  ASSERT_EQ(recstore__undo_open(&c), 0);  // replaces the log
  ASSERT_EQ(task_->make_current(board), 0);
  name.assign(20, 'm');
  ASSERT_EQ(recstore__logged_write_field(conn_, BOARD_NAME, name.data()), 0);
  EXPECT_GT(recstore__undo_size(conn_), 0u);
  EXPECT_EQ(recstore__undo_discard(conn_), 0);
  EXPECT_EQ(image(board, BOARD_SIZE)[2], 'm');
  EXPECT_EQ(conn_->undo_word, 0u);

  dbv_client_t stranger = c;
  stranger.connection = 999;
  EXPECT_EQ(recstore__undo_open(&stranger), 1);
}

TEST_F(OplistTest, FailedPlainDeleteIsNotUndoneIntoADeletion) {
  netdb::Address board = add_board(1);
  netdb::Address port = add_port(1, 1);
  connect(board, BOARD_PORT, port);
  dbv_client_t c = direct_client();
  ASSERT_EQ(recstore__undo_open(&c), 0);
  ASSERT_EQ(task_->make_current(port), 0);
  EXPECT_NE(recstore__logged_delete_plain(conn_), 0);  // still connected
  recstore__undo_rollback(conn_);
  EXPECT_TRUE(exists(port));
  EXPECT_EQ(recstore__make_current(conn_, 0), netdb::S_INVSET);
}

TEST_F(OplistTest, NotificationBuffersLiveFromBeginToEnd) {
  EXPECT_EQ(recstore__notify_buffer(conn_, 0), nullptr);
  recstore__notify_operation(RECSTORE_NOTIFY_BEGIN, 0, 0, -1, conn_);
  EXPECT_NE(recstore__notify_buffer(conn_, 0), nullptr);
  EXPECT_NE(recstore__notify_buffer(conn_, 1), nullptr);
  recstore__notify_operation(RECSTORE_NOTIFY_ABORT, 0, 0, -1, conn_);
  EXPECT_EQ(recstore__notify_buffer(conn_, 0), nullptr);
  EXPECT_EQ(recstore__notify_buffer(conn_, 1), nullptr);
}

TEST_F(OplistTest, FieldPositionAndRecordSize) {
  struct Case {
    int field, type, length;
    uint32_t offset;
  } cases[] = {
      {BOARD_NR, BOARD, 2, 0},   {BOARD_NAME, BOARD, 20, 2}, {BOARD_KIND, BOARD, 2, 22},
      {PORT_INFO, PORT, 4, 4},   {PORT_REA, PORT, 0, 0},     // compound key
      {PORT_INFO, BOARD, 0, 0},  // another record's field
      {99999, BOARD, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t offset = 1234;
    EXPECT_EQ(recstore__field_position(c.field, c.type, &offset, conn_), c.length) << c.field;
    EXPECT_EQ(offset, c.offset) << c.field;
  }
  EXPECT_EQ(recstore__record_data_size(BOARD, conn_), int(BOARD_SIZE));
  EXPECT_EQ(recstore__record_data_size(LINK, conn_), int(LINK_SIZE));
  EXPECT_EQ(recstore__record_data_size(12345, conn_), 0);
}

}  // namespace
}  // namespace oplist_test
