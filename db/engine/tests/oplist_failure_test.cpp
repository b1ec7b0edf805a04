// Failure paths of the write operations: failed connections of a create, refused steps of an
// update or a cascading delete, members a cascade has already deleted, and the disconnections a
// cascade or a link step reports to the change notification.
#include "oplist_fixture.h"
#include "oplist.h"

namespace oplist_test {
namespace {

std::vector<uint8_t> port_image(uint16_t board, uint16_t port) {
  std::vector<uint8_t> img(PORT_SIZE, 0);
  platform::put_u16(img.data(), 0, board);
  platform::put_u16(img.data(), 2, port);
  return img;
}

struct Step {
  int set;
  int key_field;
  std::vector<uint8_t> key;
};

Bytes steps_of(const std::vector<Step>& steps) {
  Bytes body;
  body.u16(uint16_t(steps.size()));
  for (const Step& s : steps) body.u32(s.set).u32(s.key_field).u16(uint16_t(s.key.size())).u16(0).raw(s.key);
  return body;
}

// Op 6 in create mode with an optional second record and connect steps.
std::vector<uint8_t> create_entry(int type, const std::vector<uint8_t>& image, const std::vector<Step>& steps,
                                  int second_set = 0, int second_type = 0, const std::vector<uint8_t>& second = {}) {
  Entry e(RECSTORE_OP_CREATE, 52);
  e.h32(28, type).h16(32, uint16_t(image.size()));
  e.h32(40, second_set).h32(44, second_type).h16(48, uint16_t(second.size()));
  Bytes body;
  body.raw(image).raw(second).raw(steps_of(steps).b);
  return e.body(body).done();
}

// Op 6 in key mode: an empty record of `type` made a member of the found record in `set`.
std::vector<uint8_t> create_member(int key_field, const std::vector<uint8_t>& key, int type, int set) {
  Entry e(RECSTORE_OP_CREATE, 52);
  e.h32(20, key_field).h16(24, uint16_t(key.size())).h32(28, type).h32(36, set);
  return e.body(Bytes().raw(key).u16(0)).done();
}

Entry keyed(uint32_t op, int key_field, const std::vector<uint8_t>& key) {
  Entry e(op, 28);
  e.h32(20, key_field).h16(24, uint16_t(key.size()));
  return e.body(Bytes().raw(key));
}

// A delete member step over `set` (second set `second`, no check lists) with its action blocks.
Bytes member_step(int set, int second, uint32_t kind, uint32_t second_kind = RECSTORE_ACTION_RECORD) {
  Bytes b;
  b.u32(set).u32(second).u16(0).u8(0).u8(0).u32(kind).u16(0).u16(0);
  if (second) b.u32(second_kind).u16(0).u16(0);
  return b;
}

// The body of a delete: own action, owner steps (set, kind), member steps.
Bytes delete_body(uint32_t own, const std::vector<std::pair<int, uint32_t>>& owner_steps, const std::vector<Bytes>& members) {
  Bytes b;
  b.u32(own).u16(0).u16(0);
  b.u16(uint16_t(owner_steps.size()));
  for (auto [set, kind] : owner_steps) b.u32(set).u16(0).u8(0).u8(0).u32(kind).u16(0).u16(0);
  b.u16(uint16_t(members.size()));
  for (const Bytes& m : members) b.raw(m.b);
  return b;
}

// --- Create ----------------------------------------------------------------------------------

TEST_F(OplistTest, CreateWhoseConnectionFailsReportsItAndLeavesNothing) {
  add_board(1);
  netdb::Address team = add_team(7);
  add_port(1, 1);
  std::vector<uint8_t> link(LINK_SIZE, 'l');
  struct Case {
    const char* what;
    std::vector<uint8_t> entry;
    uint32_t result;
    uint16_t detail;
  } cases[] = {
      // A board is no member of TEAM_LINK: the empty record is made, refused and deleted again.
      {"new member of another type", create_member(TEAM_NR, key16(7), BOARD, TEAM_LINK), DBV_CONNECT_FAILED, 0},
      // A board owns no TEAM_LINK: the new record cannot even be offered to it.
      {"found record owns no such set", create_member(BOARD_NR, key16(1), LINK, TEAM_LINK), DBV_ERROR, 1003},
      // The second record's set is not one the new record owns.
      {"second record in a set of another owner", create_entry(PORT, port_image(1, 2), {}, TEAM_LINK, LINK, link),
       DBV_ERROR, 1003},
      // A connect step whose owner exists but whose set the new record cannot join.
      {"connect step into a set of other members", create_entry(PORT, port_image(1, 3), {{TEAM_LINK, TEAM_NR, key16(7)}}),
       DBV_CONNECT_FAILED, 0},
      {"connect step to a missing owner", create_entry(PORT, port_image(1, 4), {{TEAM_PORT, TEAM_NR, key16(9)}}),
       DBV_CONNECT_FAILED, 0},
  };
  const std::string before = snapshot();
  for (const Case& c : cases) {
    Answer a = framed(c.entry);
    EXPECT_EQ(a.result(), c.result) << c.what;
    EXPECT_EQ(a.detail(), c.detail) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
  }
  // Nothing was left behind outside the keys either: no board 0 and no link of team 7.
  EXPECT_EQ(task_->key_find(BOARD_NR, key16(0).data()), netdb::S_NOTFOUND);
  EXPECT_TRUE(members(team, TEAM_LINK).empty());
}

// --- Update ----------------------------------------------------------------------------------

TEST_F(OplistTest, UpdateStepsWithActionsTheyCannotTakeAreRefused) {
  netdb::Address board = add_board(1);
  netdb::Address port = add_port(1, 1, 5);
  connect(board, BOARD_PORT, port);
  add_port(1, 2, 6);  // without a board
  auto owner_step = [](uint32_t kind) {
    Bytes b;
    b.u32(RECSTORE_ACTION_NOTHING).u16(0).u16(0);
    b.u16(1).u32(BOARD_PORT).u32(0).u32(kind).u16(0).u16(0);
    return b.u16(0);
  };
  auto member_step_of = [](uint32_t kind) {
    Bytes b;
    b.u32(RECSTORE_ACTION_NOTHING).u16(0).u16(0).u16(0);
    return b.u16(1).u32(0).u32(BOARD_PORT).u32(0).u32(kind).u16(0).u16(0);
  };
  struct Case {
    const char* what;
    int key_field;
    std::vector<uint8_t> key;
    Bytes body;
    uint32_t result;
    uint16_t detail;
  } cases[] = {
      {"owner step that writes nothing", PORT_REA, rea(1, 1), owner_step(RECSTORE_ACTION_NOTHING), DBV_ERROR, 1012},
      {"owner step of an unknown kind", PORT_REA, rea(1, 1), owner_step(9), DBV_ERROR, 1012},
      // Without an owner in the set the step is skipped, whatever it holds.
      {"owner step without an owner", PORT_REA, rea(1, 2), owner_step(9), DBV_OK, 0},
      {"member step of an unknown kind", BOARD_NR, key16(1), member_step_of(9), DBV_ERROR, 1014},
  };
  const std::string before = snapshot();
  for (const Case& c : cases) {
    Answer a = framed(keyed(RECSTORE_OP_UPDATE, c.key_field, c.key).body(c.body).done());
    EXPECT_EQ(a.result(), c.result) << c.what;
    EXPECT_EQ(a.detail(), c.detail) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
  }
}

// --- Delete ----------------------------------------------------------------------------------

// A team with three links, each below a port of board 1 (PORT_LINK).
struct Cascade {
  netdb::Address team, board;
  std::vector<netdb::Address> ports, links;
};

class CascadeTest : public OplistTest {
 protected:
  Cascade make() {
    Cascade c;
    c.board = add_board(1);
    c.team = add_team(7);
    for (uint16_t p = 1; p <= 3; ++p) {
      c.ports.push_back(add_port(1, p));
      connect(c.board, BOARD_PORT, c.ports.back());
      c.links.push_back(add_link(p));
      connect(c.team, TEAM_LINK, c.links.back());
      connect(c.ports.back(), PORT_LINK, c.links.back());
    }
    return c;
  }
};

TEST_F(CascadeTest, StepsThatMayNotDeleteRefuseTheWholeDelete) {
  make();
  netdb::Address lone = add_link(9);  // a link of team 8 without a port
  netdb::Address team8 = add_team(8);
  connect(team8, TEAM_LINK, lone);
  struct Case {
    const char* what;
    int key_field;
    std::vector<uint8_t> key;
    Bytes body;
    uint16_t detail;
  } cases[] = {
      {"second-set owner with a keeping block", TEAM_NR, key16(7),
       delete_body(RECSTORE_ACTION_RECORD, {}, {member_step(TEAM_LINK, PORT_LINK, RECSTORE_ACTION_RECORD, 3)}), 1015},
      {"second-set owner with an unknown block", TEAM_NR, key16(7),
       delete_body(RECSTORE_ACTION_RECORD, {}, {member_step(TEAM_LINK, PORT_LINK, RECSTORE_ACTION_RECORD, 7)}), 1015},
      {"member with a keeping block", TEAM_NR, key16(7),
       delete_body(RECSTORE_ACTION_RECORD, {}, {member_step(TEAM_LINK, 0, RECSTORE_ACTION_NOTHING)}), 1019},
      {"owner with a keeping block", PORT_REA, rea(1, 1), delete_body(RECSTORE_ACTION_NOTHING, {{BOARD_PORT, 3}}, {}), 1017},
  };
  const std::string before = snapshot();
  for (const Case& c : cases) {
    Answer a = framed(keyed(RECSTORE_OP_DELETE, c.key_field, c.key).body(c.body).done());
    EXPECT_EQ(a.result(), DBV_ERROR) << c.what;
    EXPECT_EQ(a.detail(), c.detail) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
  }
  // A member without an owner in the second set needs no second block that may delete.
  Answer a = framed(keyed(RECSTORE_OP_DELETE, TEAM_NR, key16(8))
                        .body(delete_body(RECSTORE_ACTION_RECORD, {}, {member_step(TEAM_LINK, PORT_LINK, RECSTORE_ACTION_RECORD, 3)}))
                        .done());
  EXPECT_EQ(a.result(), DBV_OK);
  EXPECT_FALSE(exists(lone));
  EXPECT_FALSE(exists(team8));
}

// The fixture's database with one more set: LINK_CHAIN (20004), links owning links.
class ChainTest : public OplistTest {
 protected:
  static constexpr int LINK_CHAIN = 20004;
  void SetUp() override {
    OplistTest::SetUp();
    // The same database again, with the chain set in its dictionary.
    conn_->task = nullptr;
    task_.reset();
    netdb::Dictionary d = test_dictionary();
    d.sets.push_back({'l', 4, uint16_t(d.members.size()), 1, 0});
    d.members.push_back({4, 0, 0, 0});
    d.set_names.push_back("LINK_CHAIN");
    platform::remove_tree(dir_);
    dir_ = platform::make_temp_dir("oplist-chain-");
    std::string dict = netdb::serialize_dictionary(d);
    FILE* f = std::fopen((dir_ + "/cfg.dbd").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(dict.data(), 1, dict.size(), f);
    std::fclose(f);
    task_ = std::make_unique<netdb::Task>();
    task_->set_dictionary_dir(dir_);
    task_->set_data_dir(dir_);
    ASSERT_EQ(task_->open("cfg"), 0);
    ASSERT_EQ(task_->initialize(), 0);
    conn_->task = task_.get();
  }
};

TEST_F(ChainTest, CascadePassesOverAMemberAnEarlierStepOfTheWalkDeleted) {
  // Team 7 holds links 1, 2, 3 in that order; link 2 owns link 1 in LINK_CHAIN. Deleting link 1's
  // chain owner deletes link 2 before the walk reaches it.
  netdb::Address team = add_team(7);
  std::vector<netdb::Address> links;
  for (uint16_t p = 1; p <= 3; ++p) {
    links.push_back(add_link(p));
    connect(team, TEAM_LINK, links.back());
  }
  connect(links[1], LINK_CHAIN, links[0]);
  netdb::Address other = add_team(8);
  Answer a = framed(keyed(RECSTORE_OP_DELETE, TEAM_NR, key16(7))
                        .body(delete_body(RECSTORE_ACTION_RECORD, {}, {member_step(TEAM_LINK, LINK_CHAIN, RECSTORE_ACTION_RECORD)}))
                        .done());
  EXPECT_EQ(a.result(), DBV_OK) << a.detail();
  for (netdb::Address l : links) EXPECT_FALSE(exists(l));
  EXPECT_FALSE(exists(team));
  EXPECT_TRUE(exists(other));
}

// --- Reported disconnections ------------------------------------------------------------------

// The write handlers run inside an implicit transaction of the change notification: every
// reported disconnection is an entry of its undo log.
class ReportTest : public CascadeTest {
 protected:
  // Runs `entry` through its handler with an open implicit log; returns the log's size.
  size_t logged(uint8_t* (*handler)(const uint8_t*, size_t, uint32_t*, recstore_connection*),
                const std::vector<uint8_t>& entry, uint32_t* result) {
    dbv_client_t c = direct_client();
    EXPECT_EQ(recstore__undo_open(&c), 0);
    uint32_t length = 0;
    uint8_t* answer = handler(entry.data(), entry.size(), &length, conn_);
    EXPECT_NE(answer, nullptr);
    *result = answer ? platform::get_u32(answer, 8) : 99;
    std::free(answer);
    size_t size = recstore__undo_size(conn_);
    recstore__undo_discard(conn_);
    return size;
  }
};

TEST_F(ReportTest, CascadesAndLinkStepsReportEveryDisconnection) {
  Cascade c = make();
  uint32_t result = 0;
  // One plain disconnection gives the size of one report.
  const size_t one = logged(recstore__op_disconnect,
                            keyed(RECSTORE_OP_DISCONNECT, PORT_REA, rea(1, 3)).body(Bytes().u16(1).u32(BOARD_PORT).zeros(8).u16(0)).done(),
                            &result);
  ASSERT_EQ(result, DBV_OK);
  ASSERT_GT(one, 0u);

  // A link step of kind 2 reports the link leaving the team and leaving its port, then deletes it.
  Bytes link;
  link.u16(0).u16(1).u32(TEAM_LINK).u32(PORT_LINK).u32(PORT_PORT).u16(2).u16(0).raw(key16(3));
  link.u32(RECSTORE_ACTION_RECORD).u16(0).u16(0);
  EXPECT_EQ(logged(recstore__op_disconnect, keyed(RECSTORE_OP_DISCONNECT, TEAM_NR, key16(7)).body(link).done(), &result),
            2 * one);
  EXPECT_EQ(result, DBV_OK);
  EXPECT_FALSE(exists(c.links[2]));

  // A cascade over the team's two remaining links reports each link leaving the team.
  EXPECT_EQ(logged(recstore__op_delete,
                   keyed(RECSTORE_OP_DELETE, TEAM_NR, key16(7))
                       .body(delete_body(RECSTORE_ACTION_NOTHING, {}, {member_step(TEAM_LINK, 0, RECSTORE_ACTION_RECORD)}))
                       .done(),
                   &result),
            2 * one);
  EXPECT_EQ(result, DBV_OK);
  EXPECT_TRUE(members(c.team, TEAM_LINK).empty());
}

}  // namespace
}  // namespace oplist_test
