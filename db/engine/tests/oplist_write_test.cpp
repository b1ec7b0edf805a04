// Write operations, transactions and malformed entries of the operation-list interpreter.
#include "oplist_fixture.h"

namespace oplist_test {
namespace {

// The board and port numbers at offsets 0 and 2 are the pair that rea(board, port) looks up
// through PORT_REA, so two images that agree in their first four bytes collide as duplicates
// whatever their info at offset 4. Bytes not set here stay zero, which lets a stored record be
// compared with this image as a whole.
std::vector<uint8_t> port_image(uint16_t board, uint16_t port, uint32_t info = 0) {
  std::vector<uint8_t> img(PORT_SIZE, 0);
  platform::put_u16(img.data(), 0, board);
  platform::put_u16(img.data(), 2, port);
  platform::put_u32(img.data(), 4, info);
  return img;
}

// Names an owner by the value of one of its key fields and the set in which the record of the
// entry becomes its member. The steps take effect in list order, so a failing second step has the
// first one's connection to undo.
struct ConnectStep {
  int set;
  int key_field;
  std::vector<uint8_t> key;
};

// Op 6 in create mode, with an optional second record and connect steps.
std::vector<uint8_t> create_entry(int type, const std::vector<uint8_t>& image, const std::vector<ConnectStep>& steps = {},
                                  int second_set = 0, int second_type = 0, const std::vector<uint8_t>& second = {}) {
  Entry e(RECSTORE_OP_CREATE, 52);
  // Offset 8 is where the answer carries its result. With DBV_ERROR put there beforehand, an
  // answer that merely echoed the request could not pass for DBV_OK.
  e.h32(8, DBV_ERROR).h32(28, type).h16(32, uint16_t(image.size()));
  // The defaults put 0 in the set, type and length of the second record, which means that there is
  // none. Its image then adds no bytes, and the step count follows the first image directly.
  e.h32(40, second_set).h32(44, second_type).h16(48, uint16_t(second.size()));
  Bytes body;
  body.raw(image).raw(second).u16(uint16_t(steps.size()));
  // A step is a 12-byte head followed by its key without padding: 14 bytes with key16, 16 with
  // rea. The next step begins right after the key, so a wrong key length shifts everything behind
  // it.
  for (const ConnectStep& s : steps) body.u32(s.set).u32(s.key_field).u16(uint16_t(s.key.size())).u16(0).raw(s.key);
  return e.body(body).done();
}

// Op 6 in key mode: find by key, optionally create an empty record of `type` as member in `set`.
std::vector<uint8_t> create_by_key(int key_field, const std::vector<uint8_t>& key, int type, int set,
                                   const std::vector<ConnectStep>& steps = {}) {
  Entry e(RECSTORE_OP_CREATE, 52);
  // Key mode fills the key field and key length at 20 and 24, which create_entry leaves alone, and
  // sends no image. With type and set both 0 nothing is created, and the found record itself takes
  // part in the connect steps.
  e.h32(20, key_field).h16(24, uint16_t(key.size())).h32(28, type).h32(36, set);
  Bytes body;
  body.raw(key).u16(uint16_t(steps.size()));
  for (const ConnectStep& s : steps) body.u32(s.set).u32(s.key_field).u16(uint16_t(s.key.size())).u16(0).raw(s.key);
  return e.body(body).done();
}

// The length is that of the value, not of the field, so a caller can send fewer bytes than the
// field holds. A key16 value makes 10 bytes: 8 of head and 2 of value.
Bytes field_value(int field, const std::vector<uint8_t>& value) {
  Bytes b;
  b.u32(field).u16(uint16_t(value.size())).u16(0).raw(value);
  return b;
}

std::vector<uint8_t> info(uint32_t v) {
  std::vector<uint8_t> b(4);
  platform::put_u32(b.data(), 0, v);
  return b;
}

// Op 8 header with its key; the caller appends the body.
Entry update_head(int key_field, const std::vector<uint8_t>& key) {
  Entry e(RECSTORE_OP_UPDATE, 28);
  e.h32(8, DBV_ERROR).h32(20, key_field).h16(24, uint16_t(key.size()));
  // The key has to be the first part of the body. Callers chain a further body() call to add
  // actions and steps, so this relies on body() appending to what is already there.
  e.body(Bytes().raw(key));
  return e;
}

// Op 9 header with its key and the entry's check lists.
Entry delete_head(int key_field, const std::vector<uint8_t>& key, const std::vector<int>& member_of = {},
                  const std::vector<int>& owner_of = {}) {
  Entry e(RECSTORE_OP_DELETE, 28);
  // The two counts are single bytes, which limits a list to 255 sets. The set numbers follow the
  // key, member_of before owner_of: rea(1, 1) with {BOARD_PORT} gives 4 key bytes, then 4 bytes of
  // set number, then whatever the caller appends.
  e.h32(20, key_field).h16(24, uint16_t(key.size())).h8(26, uint8_t(member_of.size())).h8(27, uint8_t(owner_of.size()));
  Bytes body;
  body.raw(key);
  for (int s : member_of) body.u32(s);
  for (int s : owner_of) body.u32(s);
  return e.body(body);
}

// The caller's body goes on with a count of owner steps, 12 bytes apiece (a set and 8 zero bytes),
// then a count of link steps. Both counts have to be present, even when they are 0.
Entry disconnect_head(int key_field, const std::vector<uint8_t>& key) {
  Entry e(RECSTORE_OP_DISCONNECT, 28);
  e.h32(20, key_field).h16(24, uint16_t(key.size()));
  return e.body(Bytes().raw(key));
}

// --- Create ----------------------------------------------------------------------------------

TEST_F(OplistTest, CreateConnectsSecondRecordAndConnectSteps) {
  netdb::Address board = add_board(1);
  netdb::Address team = add_team(7);
  std::vector<uint8_t> link(LINK_SIZE, 'l');
  Answer a = framed(create_entry(PORT, port_image(1, 3, 33),
                                 {{BOARD_PORT, BOARD_NR, key16(1)}, {TEAM_PORT, TEAM_NR, key16(7)}}, PORT_LINK, LINK, link));
  EXPECT_EQ(a.result(), DBV_OK);
  // A successful create answers with its 52-byte header and no body, so the new records have to be
  // found through the sets.
  EXPECT_EQ(a.length(), 52u);
  // This must be an ASSERT, because the next line takes element 0 of the same list.
  ASSERT_EQ(members(board, BOARD_PORT).size(), 1u);
  netdb::Address port = members(board, BOARD_PORT)[0];
  EXPECT_EQ(members(team, TEAM_PORT), std::vector<netdb::Address>{port});
  EXPECT_EQ(image(port, PORT_SIZE), port_image(1, 3, 33));
  ASSERT_EQ(members(port, PORT_LINK).size(), 1u);
  EXPECT_EQ(image(members(port, PORT_LINK)[0], LINK_SIZE), link);
}

TEST_F(OplistTest, CreateWhoseConnectStepFailsAnswers3AndLeavesNothing) {
  netdb::Address board = add_board(1);
  add_team(7);
  std::string before = snapshot();
  // The first step connects, the second names a team that does not exist: both the new record
  // and the first connection are gone afterwards.
  Answer a = framed(create_entry(PORT, port_image(1, 3), {{BOARD_PORT, BOARD_NR, key16(1)}, {TEAM_PORT, TEAM_NR, key16(99)}},
                                 PORT_LINK, LINK, std::vector<uint8_t>(LINK_SIZE, 'l')));
  EXPECT_EQ(a.result(), DBV_CONNECT_FAILED);
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(members(board, BOARD_PORT).empty());
  EXPECT_EQ(task_->key_find(PORT_REA, rea(1, 3).data()), netdb::S_NOTFOUND);
  // An entry outside an explicit transaction must clean up after itself when it fails: neither its
  // undo log nor a notification buffer may stay on the connection, where the next entry would find
  // it.
  EXPECT_EQ(conn_->undo_log, nullptr);
  EXPECT_EQ(recstore__notify_buffer(conn_, 0), nullptr);
}

TEST_F(OplistTest, CreateWithDuplicateKeyAnswers4AndCreatesNothing) {
  add_board(1);
  add_port(1, 3, 5);
  std::string before = snapshot();
  // The image differs from the stored port in its info, 6 against 5, so the clash can come from
  // the key (1, 3) alone.
  EXPECT_EQ(framed(create_entry(PORT, port_image(1, 3, 6))).result(), DBV_DUPLICATE_KEY);
  // Duplicate second record: the first record is gone again.
  std::vector<uint8_t> board_img(BOARD_SIZE, 0);
  // Port (2, 9) is free and board 1 is taken. The first record can therefore be stored, and the
  // failure comes from the second one, which makes the snapshot below a test of the undo as well.
  platform::put_u16(board_img.data(), 0, 1);
  EXPECT_EQ(framed(create_entry(PORT, port_image(2, 9), {}, BOARD_PORT, BOARD, board_img)).result(), DBV_DUPLICATE_KEY);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(OplistTest, CreateInKeyModeConnectsAnEmptyMember) {
  netdb::Address team = add_team(7);
  EXPECT_EQ(framed(create_by_key(TEAM_NR, key16(7), LINK, TEAM_LINK)).result(), DBV_OK);
  ASSERT_EQ(members(team, TEAM_LINK).size(), 1u);
  // No image was sent, so the new link is zero over its full length.
  EXPECT_EQ(image(members(team, TEAM_LINK)[0], LINK_SIZE), std::vector<uint8_t>(LINK_SIZE, 0));
  // Key mode without a set connects the found record through the connect steps.
  netdb::Address port = add_port(1, 1);
  add_board(1);
  EXPECT_EQ(framed(create_by_key(PORT_REA, rea(1, 1), 0, 0, {{BOARD_PORT, BOARD_NR, key16(1)}})).result(), DBV_OK);
  netdb::Address board = 0;
  // key_find makes the record current and current_address reads that position, so the two calls
  // must stay together in this order.
  task_->key_find(BOARD_NR, key16(1).data());
  task_->current_address(&board);
  EXPECT_EQ(members(board, BOARD_PORT), std::vector<netdb::Address>{port});
  // Unknown key: result 1.
  EXPECT_EQ(framed(create_by_key(TEAM_NR, key16(8), LINK, TEAM_LINK)).result(), DBV_NOT_FOUND);
}

// --- Update ----------------------------------------------------------------------------------

TEST_F(OplistTest, UpdateWritesFieldsOwnerAndEveryMember) {
  netdb::Address board = add_board(1, 0, "old");
  std::vector<netdb::Address> ports;
  for (uint16_t p : {4, 2, 3}) {
    ports.push_back(add_port(1, p));
    connect(board, BOARD_PORT, ports.back());
  }
  // Own record: a field; owner step: the board's kind; member step: info of every port of the
  // board (the ports are re-read through BOARD_PORT from the first port's owner).
  Entry e = update_head(PORT_REA, rea(1, 2));
  // The body runs in a fixed order: the action on the record itself, the count of owner steps and
  // the steps, then the count of member steps and the steps. A member step carries three set words
  // before its action, an owner step two.
  Bytes body;
  body.u32(RECSTORE_ACTION_FIELDS).u16(1).u16(0).raw(field_value(PORT_INFO, info(77)).b);
  body.u16(1).u32(BOARD_PORT).u32(0).u32(RECSTORE_ACTION_FIELDS).u16(1).u16(0).raw(field_value(BOARD_KIND, key16(9)).b);
  body.u16(1).u32(0).u32(PORT_LINK).u32(0);  // a member step over a set without members
  body.u32(RECSTORE_ACTION_FIELDS).u16(1).u16(0).raw(field_value(PORT_INFO, info(5)).b);
  EXPECT_EQ(framed(e.body(body).done()).result(), DBV_OK);
  // The ports were added in the order 4, 2, 3, so ports[1] is the port (1, 2) that the key names.
  // It keeps 77 because the member step with the value 5 goes over PORT_LINK, where this port has
  // no members.
  EXPECT_EQ(platform::get_u32(image(ports[1], PORT_SIZE).data(), 4), 77u);
  // The kind lies at offset 22, behind the 2-byte number and the 20-byte name.
  EXPECT_EQ(platform::get_u16(image(board, BOARD_SIZE).data(), 22), 9u);

  // Member step over the board's ports: every port gets the value.
  Entry m = update_head(BOARD_NR, key16(1));
  Bytes mb;
  // The board itself is left as it is, and the last of the three zero words says that there are no
  // owner steps.
  mb.u32(RECSTORE_ACTION_NOTHING).u16(0).u16(0).u16(0);
  mb.u16(1).u32(0).u32(BOARD_PORT).u32(0).u32(RECSTORE_ACTION_FIELDS).u16(1).u16(0).raw(field_value(PORT_INFO, info(123)).b);
  EXPECT_EQ(framed(m.body(mb).done()).result(), DBV_OK);
  // Port 2 held 77 from the first update, so finding 123 there shows that the member step
  // overwrites earlier values too.
  for (netdb::Address p : ports) EXPECT_EQ(platform::get_u32(image(p, PORT_SIZE).data(), 4), 123u);
}

TEST_F(OplistTest, UpdateShortFieldValueReplacesOnlyItsFirstBytes) {
  netdb::Address board = add_board(1, 0, "abcdefgh");
  Entry e = update_head(BOARD_NR, key16(1));
  Bytes body;
  body.u32(RECSTORE_ACTION_FIELDS).u16(1).u16(0).raw(field_value(BOARD_NAME, {'X', 'Y'}).b).u16(0).u16(0);
  EXPECT_EQ(framed(e.body(body).done()).result(), DBV_OK);
  // The name starts at offset 2 and the string ends at its first zero byte. The image is a
  // temporary that lives to the end of this statement; the string copies the characters out before
  // it goes, so the raw pointer must not be kept for later.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image(board, BOARD_SIZE).data() + 2)), "XYcdefgh");
}

TEST_F(OplistTest, UpdateFailuresAreUndoneAndMapped) {
  add_board(1, 0, "one");
  add_board(2, 0, "two");
  struct Case {
    const char* what;
    Bytes body;
    uint32_t result;
    uint16_t detail;
  };
  // Sent for board 2, this image carries the number 1, which board 1 already holds.
  std::vector<uint8_t> whole(BOARD_SIZE, 0);
  platform::put_u16(whole.data(), 0, 1);
  std::vector<Case> cases;
  // The name is written first, then the key collides: the name comes back.
  cases.push_back({"duplicate key field",
                   Bytes().u32(1).u16(2).u16(0).raw(field_value(BOARD_NAME, std::vector<uint8_t>(20, 'z')).b)
                       .raw(field_value(BOARD_NR, key16(1)).b).u16(0).u16(0),
                   DBV_DUPLICATE_KEY, 0});
  cases.push_back({"duplicate key image", Bytes().u32(2).u16(BOARD_SIZE).u16(0).raw(whole).u16(0).u16(0), DBV_DUPLICATE_KEY, 0});
  cases.push_back({"field of another record", Bytes().u32(1).u16(1).u16(0).raw(field_value(PORT_INFO, info(1)).b).u16(0).u16(0),
                   DBV_ERROR, 102});
  cases.push_back({"bad action kind", Bytes().u32(9).u16(0).u16(0).u16(0).u16(0), DBV_ERROR, 1023});
  // The update steps that succeed have 0 in the first of their three set words. Here it names
  // PORT_LINK, and the entry is refused although the actions themselves would change nothing.
  cases.push_back({"second set in a member step",
                   Bytes().u32(3).u16(0).u16(0).u16(0).u16(1).u32(PORT_LINK).u32(BOARD_PORT).u32(0).u32(3).u16(0).u16(0),
                   DBV_ERROR, 1013});
  // One snapshot serves the whole loop, since a failed update has to leave the database as it
  // found it. A case that left a change behind would also fail the comparisons of those after it.
  std::string before = snapshot();
  for (Case& c : cases) {
    Answer a = framed(update_head(BOARD_NR, key16(2)).body(c.body).done());
    EXPECT_EQ(a.result(), c.result) << c.what;
    EXPECT_EQ(a.detail(), c.detail) << c.what;
    EXPECT_EQ(a.length(), 28u) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
  }
  // The port is added after the loop, because it changes the database and the snapshot above would
  // no longer match.
  add_port(1, 1);
  // Key (1, 2) is free, so no duplicate is involved: writing the compound key PORT_REA as a field
  // is itself refused, with detail 101.
  Answer compound = framed(update_head(PORT_REA, rea(1, 1))
                               .body(Bytes().u32(1).u16(1).u16(0).raw(field_value(PORT_REA, rea(1, 2)).b).u16(0).u16(0))
                               .done());
  EXPECT_EQ(compound.result(), DBV_ERROR);
  EXPECT_EQ(compound.detail(), 101u);
  // Action kind 3 touches nothing, so DBV_NOT_FOUND here comes from the lookup of board 5.
  EXPECT_EQ(framed(update_head(BOARD_NR, key16(5)).body(Bytes().u32(3).u16(0).u16(0).u16(0).u16(0)).done()).result(),
            DBV_NOT_FOUND);
}

// --- Delete ----------------------------------------------------------------------------------

TEST_F(OplistTest, DeleteRefusedByCheckListsDeletesNothing) {
  netdb::Address board = add_board(1);
  std::vector<netdb::Address> ports;
  for (uint16_t p : {1, 2, 3}) {
    ports.push_back(add_port(1, p));
    connect(board, BOARD_PORT, ports.back());
  }
  netdb::Address link = add_link(1);
  connect(ports[2], PORT_LINK, link);
  std::string before = snapshot();

  // The entry's own list: the port is a member of BOARD_PORT.
  Answer own = framed(delete_head(PORT_REA, rea(1, 1), {BOARD_PORT}).body(Bytes().u32(2).u16(0).u16(0).u16(0).u16(0)).done());
  EXPECT_EQ(own.result(), DBV_DELETE_REFUSED);
  EXPECT_EQ(snapshot(), before);

  // A member step: ports 1 and 2 pass, port 3 owns a link. Nothing stays deleted.
  Bytes body;
  body.u32(RECSTORE_ACTION_RECORD).u16(0).u16(0).u16(0);
  // The two single bytes are the step's own check counts, member-of 0 and owner-of 1, and
  // PORT_LINK is the one set to check. The action on the member follows the list.
  body.u16(1).u32(BOARD_PORT).u32(0).u16(0).u8(0).u8(1).u32(PORT_LINK).u32(RECSTORE_ACTION_RECORD).u16(0).u16(0);
  Answer step = framed(delete_head(BOARD_NR, key16(1)).body(body).done());
  EXPECT_EQ(step.result(), DBV_DELETE_REFUSED);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(OplistTest, DeleteCascadesOverEveryMemberAndTheirOwners) {
  // A team with five links; each link hangs below a port of board 1. Deleting the team deletes
  // every link and, through the second set, every port; then the team itself.
  netdb::Address board = add_board(1);
  netdb::Address team = add_team(7);
  std::vector<netdb::Address> ports, links;
  for (uint16_t p = 1; p <= 5; ++p) {
    ports.push_back(add_port(1, p));
    connect(board, BOARD_PORT, ports.back());
    links.push_back(add_link(p));
    connect(team, TEAM_LINK, links.back());
    connect(ports.back(), PORT_LINK, links.back());
  }
  netdb::Address other_team = add_team(8);
  Bytes body;
  body.u32(RECSTORE_ACTION_RECORD).u16(0).u16(0).u16(0);
  // With a second set other than 0 the step needs two actions: this one is for the link, and the
  // one on the next line is for the link's owner in PORT_LINK. With 0 there, a step ends after its
  // first action.
  body.u16(1).u32(TEAM_LINK).u32(PORT_LINK).u16(0).u8(0).u8(0).u32(RECSTORE_ACTION_RECORD).u16(0).u16(0);
  body.u32(RECSTORE_ACTION_RECORD).u16(0).u16(0);
  EXPECT_EQ(framed(delete_head(TEAM_NR, key16(7)).body(body).done()).result(), DBV_OK);
  for (netdb::Address a : ports) EXPECT_FALSE(exists(a));
  for (netdb::Address a : links) EXPECT_FALSE(exists(a));
  EXPECT_FALSE(exists(team));
  EXPECT_TRUE(exists(other_team));
  EXPECT_TRUE(exists(board));
  // No step names BOARD_PORT; deleting the ports also takes them out of the board's set.
  EXPECT_TRUE(members(board, BOARD_PORT).empty());
}

TEST_F(OplistTest, DeleteOwnerStepAndKeptRecord) {
  netdb::Address board = add_board(1);
  netdb::Address port = add_port(1, 1);
  connect(board, BOARD_PORT, port);
  // Kind 3 keeps the port; the owner step deletes its board.
  Bytes body;
  body.u32(RECSTORE_ACTION_NOTHING).u16(0).u16(0);
  // An owner step has one set word where a member step has two, then the check counts and the
  // action. The closing zero is the count of member steps.
  body.u16(1).u32(BOARD_PORT).u16(0).u8(0).u8(0).u32(RECSTORE_ACTION_RECORD).u16(0).u16(0).u16(0);
  EXPECT_EQ(framed(delete_head(PORT_REA, rea(1, 1)).body(body).done()).result(), DBV_OK);
  EXPECT_FALSE(exists(board));
  EXPECT_TRUE(exists(port));
  // This needs the port to have survived the request before it. Were it gone, the lookup would
  // fail first and the bad action kind 7 would not be reached.
  EXPECT_EQ(framed(delete_head(PORT_REA, rea(1, 1)).body(Bytes().u32(7).u16(0).u16(0).u16(0).u16(0)).done()).detail(), 1025);
}

// --- Disconnect ------------------------------------------------------------------------------

TEST_F(OplistTest, DisconnectFromOwnerAndByLinkSteps) {
  netdb::Address board = add_board(1);
  netdb::Address port = add_port(1, 1);
  connect(board, BOARD_PORT, port);
  auto from_board = [&] {
    return framed(disconnect_head(PORT_REA, rea(1, 1)).body(Bytes().u16(1).u32(BOARD_PORT).zeros(8).u16(0)).done());
  };
  EXPECT_EQ(from_board().result(), DBV_OK);
  EXPECT_TRUE(members(board, BOARD_PORT).empty());
  EXPECT_TRUE(exists(port));
  // The same entry now finds the port but no owner in BOARD_PORT, which answers differently from a
  // missing port.
  EXPECT_EQ(from_board().result(), DBV_NOT_CONNECTED);

  // Link steps on a team: kind 3 disconnects the member whose field matches; kind 2 deletes the
  // link record whose owner in PORT_LINK matches.
  netdb::Address team = add_team(7);
  std::vector<netdb::Address> ports, links;
  for (uint16_t p = 1; p <= 3; ++p) {
    ports.push_back(add_port(2, p));
    connect(team, TEAM_PORT, ports.back());
    links.push_back(add_link(p));
    connect(team, TEAM_LINK, links.back());
    connect(ports.back(), PORT_LINK, links.back());
  }
  // The argument t selects the behaviour. With t at 0 the key is compared with a field of the
  // member in s, which is then disconnected. Otherwise it is compared with a field of the member's
  // owner in t, and the member is deleted.
  auto link_step = [&](int s, int t, int field, const std::vector<uint8_t>& key) {
    Bytes b;
    b.u16(0).u16(1).u32(s).u32(t).u32(field).u16(uint16_t(key.size())).u16(0).raw(key);
    b.u32(t ? RECSTORE_ACTION_RECORD : RECSTORE_ACTION_NOTHING).u16(0).u16(0);
    return framed(disconnect_head(TEAM_NR, key16(7)).body(b).done());
  };
  EXPECT_EQ(link_step(TEAM_PORT, 0, PORT_PORT, key16(2)).result(), DBV_OK);
  EXPECT_EQ(members(team, TEAM_PORT), (std::vector<netdb::Address>{ports[0], ports[2]}));
  // The team still has ports 1 and 3 in the set, but none numbered 2. That is DBV_NOT_FOUND, while
  // the empty set of team 8 below gives DBV_NOT_CONNECTED.
  EXPECT_EQ(link_step(TEAM_PORT, 0, PORT_PORT, key16(2)).result(), DBV_NOT_FOUND);
  // Port number 3 belongs to ports[2], whose link is links[2]. The link is deleted and the port
  // stays.
  EXPECT_EQ(link_step(TEAM_LINK, PORT_LINK, PORT_PORT, key16(3)).result(), DBV_OK);
  EXPECT_FALSE(exists(links[2]));
  EXPECT_TRUE(members(ports[2], PORT_LINK).empty());
  EXPECT_EQ(members(team, TEAM_LINK), (std::vector<netdb::Address>{links[0], links[1]}));
  // Set S without members: result 2.
  add_team(8);
  Bytes b;
  b.u16(0).u16(1).u32(TEAM_PORT).u32(0).u32(PORT_PORT).u16(2).u16(0).raw(key16(1)).u32(3).u16(0).u16(0);
  EXPECT_EQ(framed(disconnect_head(TEAM_NR, key16(8)).body(b).done()).result(), DBV_NOT_CONNECTED);
}

// --- Transactions ----------------------------------------------------------------------------

TEST_F(OplistTest, TransactionControlAnswers) {
  Entry start(RECSTORE_OP_START_TRANSACTION, 20);
  dbv_client_t unknown_kind = framed_client();
  unknown_kind.client_kind = 1;
  Answer refused = framed(start.done(), &unknown_kind);
  EXPECT_EQ(refused.result(), DBV_TRANSACTION_REFUSED);
  EXPECT_EQ(unknown_kind.explicit_transaction, 0u);
  EXPECT_EQ(refused.length(), 20u);
  EXPECT_EQ(task_->transaction_depth(), 0);
  for (uint32_t op : {2u, 3u, 4u, 5u}) {
    Answer a = framed(Entry(op, 20).done());
    EXPECT_EQ(a.result(), DBV_OK) << op;
    EXPECT_EQ(a.length(), 20u) << op;
    EXPECT_EQ(a.op(), op);
  }
  // The engine keeps the transaction flag in the client block, so the start and the commit must be
  // sent with the same block.
  dbv_client_t c = direct_client();
  EXPECT_EQ(direct(start.done(), c).result(), DBV_OK);
  EXPECT_EQ(c.explicit_transaction, 1u);
  EXPECT_TRUE(recstore__undo_explicit(conn_));
  EXPECT_NE(recstore__notify_buffer(conn_, 1), nullptr);
  EXPECT_EQ(direct(Entry(RECSTORE_OP_COMMIT_TRANSACTION, 20).done(), c).result(), DBV_OK);
  EXPECT_EQ(c.explicit_transaction, 0u);
  EXPECT_EQ(conn_->undo_log, nullptr);
  EXPECT_EQ(recstore__notify_buffer(conn_, 0), nullptr);
}

// Framed clients (the calling process's own callers) run explicit transactions too; a begin
// inside one is a savepoint whose abort undoes only its own writes, and only the outermost commit
// keeps anything.
TEST_F(OplistTest, ExplicitTransactionsNestAsSavepoints) {
  add_board(1, 0, "board");
  std::string before = snapshot();
  // The lambdas pass this one block by reference, because the engine updates explicit_transaction
  // in it from call to call.
  dbv_client_t c = framed_client();
  auto start = [&] { return framed(Entry(RECSTORE_OP_START_TRANSACTION, 20).done(), &c).result(); };
  auto end = [&](uint32_t op) { return framed(Entry(op, 20).done(), &c).result(); };
  auto create = [&](uint16_t port) {
    return framed(create_entry(PORT, port_image(1, port), {{BOARD_PORT, BOARD_NR, key16(1)}}), &c).result();
  };
  auto has_port = [&](uint16_t port) { return task_->key_find(PORT_REA, rea(1, uint8_t(port)).data()) == 0; };

  ASSERT_EQ(start(), DBV_OK);
  EXPECT_EQ(c.explicit_transaction, 1u);
  ASSERT_EQ(create(1), DBV_OK);
  ASSERT_EQ(start(), DBV_OK);
  // Two starts are open. Port 1 belongs to the outer level, ports 2 and 3 to the inner one.
  EXPECT_EQ(conn_->explicit_depth, 2u);
  ASSERT_EQ(create(2), DBV_OK);
  ASSERT_EQ(create(3), DBV_OK);
  EXPECT_EQ(create(3), DBV_DUPLICATE_KEY);  // a failing entry inside leaves its level open
  EXPECT_EQ(end(RECSTORE_OP_ABORT_TRANSACTION), DBV_OK);
  // The abort closed the inner level alone, so the client still counts as being inside a
  // transaction.
  EXPECT_EQ(c.explicit_transaction, 1u);
  EXPECT_TRUE(has_port(1));
  EXPECT_FALSE(has_port(2));
  EXPECT_FALSE(has_port(3));
  ASSERT_EQ(start(), DBV_OK);
  ASSERT_EQ(create(4), DBV_OK);
  EXPECT_EQ(end(RECSTORE_OP_COMMIT_TRANSACTION), DBV_OK);
  EXPECT_TRUE(has_port(4));
  EXPECT_EQ(task_->transaction_depth(), 1);
  EXPECT_EQ(end(RECSTORE_OP_ABORT_TRANSACTION), DBV_OK);  // the outer abort takes the inner commit along
  EXPECT_EQ(c.explicit_transaction, 0u);
  // Port 1 was written at the outer level and port 4 in a committed inner one; the outer abort has
  // removed both.
  EXPECT_EQ(snapshot(), before);

  ASSERT_EQ(start(), DBV_OK);
  ASSERT_EQ(create(5), DBV_OK);
  ASSERT_EQ(start(), DBV_OK);
  ASSERT_EQ(create(6), DBV_OK);
  // Two starts need two commits. This one closes the inner level, and the next makes ports 5 and 6
  // permanent.
  EXPECT_EQ(end(RECSTORE_OP_COMMIT_TRANSACTION), DBV_OK);
  EXPECT_EQ(end(RECSTORE_OP_COMMIT_TRANSACTION), DBV_OK);
  EXPECT_EQ(task_->transaction_depth(), 0);
  EXPECT_EQ(conn_->explicit_depth, 0u);
  EXPECT_TRUE(has_port(5) && has_port(6));
  // An end without a transaction answers 0 and changes nothing.
  EXPECT_EQ(end(RECSTORE_OP_COMMIT_TRANSACTION), DBV_OK);
  EXPECT_EQ(end(RECSTORE_OP_ABORT_TRANSACTION), DBV_OK);
  EXPECT_TRUE(has_port(5) && has_port(6));
}

TEST_F(OplistTest, AbortedExplicitTransactionLeavesTheDatabaseAsBefore) {
  netdb::Address board = add_board(1, 0, "board");
  netdb::Address team = add_team(7);
  for (uint16_t p = 1; p <= 3; ++p) {
    netdb::Address port = add_port(1, p);
    connect(board, BOARD_PORT, port);
    netdb::Address link = add_link(p);
    connect(team, TEAM_LINK, link);
    connect(port, PORT_LINK, link);
  }
  std::string before = snapshot();

  dbv_client_t c = direct_client();
  ASSERT_EQ(direct(Entry(RECSTORE_OP_START_TRANSACTION, 20).done(), c).result(), DBV_OK);
  EXPECT_EQ(direct(create_entry(PORT, port_image(1, 9), {{BOARD_PORT, BOARD_NR, key16(1)}}), c).result(), DBV_OK);
  Bytes upd;
  upd.u32(RECSTORE_ACTION_FIELDS).u16(1).u16(0).raw(field_value(BOARD_NAME, std::vector<uint8_t>(20, 'n')).b).u16(0);
  // The member step reaches port 9 as well, since the create above has already put it under board
  // 1.
  upd.u16(1).u32(0).u32(BOARD_PORT).u32(0).u32(1).u16(1).u16(0).raw(field_value(PORT_INFO, info(42)).b);
  EXPECT_EQ(direct(update_head(BOARD_NR, key16(1)).body(upd).done(), c).result(), DBV_OK);
  EXPECT_EQ(direct(disconnect_head(PORT_REA, rea(1, 2)).body(Bytes().u16(1).u32(BOARD_PORT).zeros(8).u16(0)).done(), c).result(),
            DBV_OK);
  Bytes del;
  del.u32(RECSTORE_ACTION_RECORD).u16(0).u16(0).u16(0);
  // The links of team 7 go, and through PORT_LINK ports 1, 2 and 3 with them, including port 2
  // that was just disconnected from its board. Port 9 has no link and stays, so the abort has
  // creations, changes, disconnections and deletions to take back.
  del.u16(1).u32(TEAM_LINK).u32(PORT_LINK).u16(0).u8(0).u8(0).u32(2).u16(0).u16(0).u32(2).u16(0).u16(0);
  EXPECT_EQ(direct(delete_head(TEAM_NR, key16(7)).body(del).done(), c).result(), DBV_OK);
  // A failing entry inside the transaction leaves nothing of its own behind.
  EXPECT_EQ(direct(create_entry(PORT, port_image(1, 8), {{BOARD_PORT, BOARD_NR, key16(99)}}), c).result(), DBV_CONNECT_FAILED);
  EXPECT_EQ(task_->key_find(PORT_REA, rea(1, 8).data()), netdb::S_NOTFOUND);
  EXPECT_NE(snapshot(), before);
  // As this log is empty, the restoring done by the abort below cannot draw on it.
  EXPECT_EQ(recstore__undo_size(conn_), 0u);  // the explicit transaction's log stays empty

  EXPECT_EQ(direct(Entry(RECSTORE_OP_ABORT_TRANSACTION, 20).done(), c).result(), DBV_OK);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(task_->transaction_depth(), 0);
  EXPECT_EQ(c.explicit_transaction, 0u);

  // The same under a commit is kept.
  ASSERT_EQ(direct(Entry(RECSTORE_OP_START_TRANSACTION, 20).done(), c).result(), DBV_OK);
  EXPECT_EQ(direct(create_entry(PORT, port_image(1, 9), {{BOARD_PORT, BOARD_NR, key16(1)}}), c).result(), DBV_OK);
  EXPECT_EQ(direct(Entry(RECSTORE_OP_COMMIT_TRANSACTION, 20).done(), c).result(), DBV_OK);
  EXPECT_EQ(task_->key_find(PORT_REA, rea(1, 9).data()), 0);
  EXPECT_EQ(task_->transaction_depth(), 0);
}

// --- Malformed entries and unknown op codes --------------------------------------------------

TEST_F(OplistTest, MalformedEntriesAnswer13AndWriteNothing) {
  add_board(1);
  add_team(7);
  std::string before = snapshot();
  struct Case {
    const char* what;
    std::vector<uint8_t> entry;
    uint32_t op;
  };
  std::vector<Case> cases;
  // Takes the entry by value, so good stays intact for the cases that follow.
  auto with_length = [](std::vector<uint8_t> e, uint16_t length) {
    platform::put_u16(e.data(), 4, length);
    return e;
  };
  std::vector<uint8_t> good = create_entry(PORT, port_image(1, 3), {{BOARD_PORT, BOARD_NR, key16(1)}});
  cases.push_back({"length shorter than the header", with_length(good, 40), 6});
  cases.push_back({"length beyond the request", with_length(good, uint16_t(good.size() + 400)), 6});
  std::vector<uint8_t> cut = good;
  cut.pop_back();  // the connect step's key runs past the end
  // The length word is set to the shortened size, so the entry fits the request and what fails is
  // the check on the last connect step, whose key lacks one byte.
  cases.push_back({"connect step past the end", with_length(cut, uint16_t(cut.size())), 6});
  std::vector<uint8_t> image_past = good;
  // The entry length stays correct here; the image length of 4000 is what points beyond it.
  platform::put_u16(image_past.data(), 32, 4000);
  cases.push_back({"image length past the end", image_past, 6});
  // Update whose field count promises more specifications than there are.
  cases.push_back({"field count past the end",
                   update_head(BOARD_NR, key16(1)).body(Bytes().u32(1).u16(3).u16(0).raw(field_value(BOARD_KIND, key16(1)).b)).done(),
                   8});
  // A count of 200 asks for 800 bytes of set numbers, but the entry ends after its 2-byte key.
  cases.push_back({"delete check list past the end", delete_head(BOARD_NR, key16(1)).h8(26, 200).done(), 9});
  cases.push_back({"read key past the end", Entry(7, 44).h32(16, BOARD_NR).h16(20, 300).done(), 7});
  cases.push_back({"disconnect step count past the end",
                   disconnect_head(TEAM_NR, key16(7)).body(Bytes().u16(0).u16(5)).done(), 10});
  // Eight bytes that claim to be 52 long. The op code is still readable, so the answer can name op
  // 6.
  cases.push_back({"request shorter than the header", {6, 0, 0, 0, 52, 0, 0, 0}, 6});
  for (const Case& c : cases) {
    Answer a = framed(c.entry);
    ASSERT_FALSE(a.null) << c.what;
    EXPECT_EQ(a.op(), c.op) << c.what;
    EXPECT_EQ(a.result(), DBV_ERROR) << c.what;
    EXPECT_EQ(a.detail(), 900u) << c.what;
    // The answer has the full header of its op even if the request was shorter: the 8-byte request
    // above is answered with 52 bytes.
    EXPECT_EQ(a.length(), recstore_op_header_size(c.op)) << c.what;
    EXPECT_EQ(snapshot(), before) << c.what;
  }
  // One code below the known ops, one just past op 14, and the largest value. Without a known op
  // there is no op-specific header, so the answer is 20 bytes long.
  for (uint32_t op : {0u, 15u, 0xFFFFFFFFu}) {
    Answer a = framed(Entry(op, 20).done());
    EXPECT_EQ(a.op(), op);
    EXPECT_EQ(a.result(), DBV_ERROR);
    EXPECT_EQ(a.detail(), 901u);
    EXPECT_EQ(a.length(), 20u);
  }
}

TEST_F(OplistTest, RefusesUnknownConnectionAndClosedDatabase) {
  dbv_client_t c = direct_client();
  c.connection = 12345;
  // An unknown connection gets no answer at all, unlike the closed database below, which gets an
  // error answer.
  EXPECT_TRUE(direct(Entry(RECSTORE_OP_LOCK_SAVE_BEGIN, 20).done(), c).null);
  conn_->task = nullptr;
  Answer a = framed(create_entry(BOARD, std::vector<uint8_t>(BOARD_SIZE, 0)));
  EXPECT_EQ(a.result(), DBV_ERROR);
  // A netdb status is reported as 2000 plus its code, which keeps it apart from the interpreter's
  // own details such as 900 and 901.
  EXPECT_EQ(a.detail(), 2000 + netdb::S_NOTOPEN);
}

}  // namespace
}  // namespace oplist_test
