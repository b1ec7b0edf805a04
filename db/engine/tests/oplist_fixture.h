// A small database for the interpreter's tests, and helpers that build entries and send them.
//
// Record types (data offset 0):
//   SYS   10000: val i4                                       (no records)
//   BOARD 10001: nr s2 unique key 1000, name c20 1001, kind s2 duplicate key 1002      (24 bytes)
//   PORT  10002: board s2 2000, port s2 2001, info l4 2002, compound unique key rea 2003
//                (board, port)                                                          (8 bytes)
//   TEAM  10003: nr s2 unique key 3000, label c8 3001                                  (10 bytes)
//   LINK  10004: prio s2 duplicate key 4000, text c500 4001                            (502 bytes)
// Sets: BOARD_PORT 20000 (ascending by port), TEAM_LINK 20001 (last), PORT_LINK 20002 (last),
//       TEAM_PORT 20003 (last).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "instance.h"
#include "netdb/dictionary.h"
#include "netdb/netdb.h"
#include "notify.h"
#include "platform/bytes.h"
#include "platform/handles.h"
#include "platform/paths.h"
#include "recstore/recstore.h"
#include "recstore/test_support.h"

namespace oplist_test {

enum : int { SYS = 10000, BOARD = 10001, PORT = 10002, TEAM = 10003, LINK = 10004 };
enum : int { BOARD_NR = 1000, BOARD_NAME = 1001, BOARD_KIND = 1002 };
enum : int { PORT_BOARD = 2000, PORT_PORT = 2001, PORT_INFO = 2002, PORT_REA = 2003 };
enum : int { TEAM_NR = 3000, TEAM_LABEL = 3001, LINK_PRIO = 4000, LINK_TEXT = 4001 };
enum : int { BOARD_PORT = 20000, TEAM_LINK = 20001, PORT_LINK = 20002, TEAM_PORT = 20003 };
constexpr size_t BOARD_SIZE = 24, PORT_SIZE = 8, TEAM_SIZE = 10, LINK_SIZE = 502;

inline netdb::Dictionary test_dictionary() {
  netdb::Dictionary d;
  d.page_size = 1024;
  d.files = {{"cfg.d01", 'd', 1024}, {"cfg.k01", 'k', 1024}};
  auto field = [](char key, char type, uint16_t length, uint16_t offset, uint16_t record, uint16_t dim = 0) {
    netdb::FieldEntry f;
    f.key_kind = key;
    f.type = type;
    f.length = length;
    f.dims[0] = dim;
    f.key_file = key == 'n' ? 0xFFFF : 1;
    f.offset = offset;
    f.record = record;
    return f;
  };
  d.fields = {
      field('n', 'i', 4, 0, 0),                                                     // 0 SYS.val
      field('u', 's', 2, 0, 1), field('n', 'c', 20, 2, 1, 20), field('d', 's', 2, 22, 1),  // BOARD
      field('n', 's', 2, 0, 2), field('n', 's', 2, 2, 2), field('n', 'l', 4, 4, 2),  // PORT
      field('u', 'k', 4, 0, 2),                                                     // 7 PORT.rea
      field('u', 's', 2, 0, 3), field('n', 'c', 8, 2, 3, 8),                        // TEAM
      field('d', 's', 2, 0, 4), field('n', 'c', 500, 2, 4, 500),                    // LINK
  };
  d.records = {{0, 4, 0, 0, 1, 0}, {0, 24, 0, 1, 3, 0}, {0, 8, 0, 4, 4, 0}, {0, 10, 0, 8, 2, 0}, {0, 502, 0, 10, 2, 0}};
  d.sets = {{'a', 1, 0, 1, 0}, {'l', 3, 1, 1, 0}, {'l', 2, 2, 1, 0}, {'l', 3, 3, 1, 0}};
  d.members = {{2, 0, 1, 0}, {4, 0, 0, 0}, {4, 0, 0, 0}, {2, 0, 0, 0}};
  d.sorts = {{5, 0}};
  d.keys = {{7, 4, 'a', 0}, {7, 5, 'a', 1}};
  d.record_names = {"SYS", "BOARD", "PORT", "TEAM", "LINK"};
  d.field_names = {"SYS_VAL", "BOARD_NR", "BOARD_NAME", "BOARD_KIND", "PORT_BOARD", "PORT_PORT",
                   "PORT_INFO", "PORT_REA", "TEAM_NR", "TEAM_LABEL", "LINK_PRIO", "LINK_TEXT"};
  d.set_names = {"BOARD_PORT", "TEAM_LINK", "PORT_LINK", "TEAM_PORT"};
  return d;
}

// Little-endian byte string builder.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& u16(uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    return *this;
  }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& raw(const void* p, size_t n) {
    auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) { return raw(v.data(), v.size()); }
  Bytes& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

// An entry: `header` bytes (op code set, entry length fixed up by done()), then the body.
struct Entry {
  std::vector<uint8_t> b;
  Entry(uint32_t op, size_t header) : b(header, 0) { platform::put_u32(b.data(), 0, op); }
  Entry& h16(size_t off, uint16_t v) {
    platform::put_u16(b.data(), off, v);
    return *this;
  }
  Entry& h32(size_t off, uint32_t v) {
    platform::put_u32(b.data(), off, v);
    return *this;
  }
  Entry& h8(size_t off, uint8_t v) {
    b[off] = v;
    return *this;
  }
  Entry& body(const Bytes& bytes) {
    b.insert(b.end(), bytes.b.begin(), bytes.b.end());
    return *this;
  }
  std::vector<uint8_t> done() {
    platform::put_u16(b.data(), 4, uint16_t(b.size()));
    return b;
  }
};

inline std::vector<uint8_t> key16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline std::vector<uint8_t> rea(uint16_t board, uint16_t port) {
  return {uint8_t(board), uint8_t(board >> 8), uint8_t(port), uint8_t(port >> 8)};
}

struct Answer {
  std::vector<uint8_t> b;
  bool null = false;
  uint32_t op() const { return platform::get_u32(b.data(), 0); }
  uint16_t length() const { return platform::get_u16(b.data(), 4); }
  uint32_t result() const { return platform::get_u32(b.data(), 8); }
  uint16_t detail() const { return platform::get_u16(b.data(), 12); }
  uint16_t count() const { return platform::get_u16(b.data(), 28); }
  uint16_t u16(size_t off) const { return platform::get_u16(b.data(), off); }
  uint32_t u32(size_t off) const { return platform::get_u32(b.data(), off); }
};

class OplistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recstore__reset_for_tests();
    dir_ = platform::make_temp_dir("oplist-");
    std::string dict = netdb::serialize_dictionary(test_dictionary());
    FILE* f = std::fopen((dir_ + "/cfg.dbd").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(dict.data(), 1, dict.size(), f);
    std::fclose(f);
    task_ = std::make_unique<netdb::Task>();
    task_->set_dictionary_dir(dir_);
    task_->set_data_dir(dir_);
    ASSERT_EQ(task_->open("cfg"), 0);
    ASSERT_EQ(task_->initialize(), 0);
    conn_ = recstore__connection(1);
    conn_->task = task_.get();
  }

  void TearDown() override {
    recstore__undo_discard(conn_);
    recstore__notify_operation(RECSTORE_NOTIFY_ABORT, 0, 0, -1, conn_);
    conn_->task = nullptr;
    task_.reset();
    platform::remove_tree(dir_);
    recstore__reset_for_tests();
  }

  // --- Sending ---------------------------------------------------------------------------------
  dbv_client_t framed_client() const {
    dbv_client_t c{};
    c.database_number = 1;
    return c;
  }
  dbv_client_t direct_client() const {
    dbv_client_t c{};
    c.database_number = 1;
    c.client_kind = DBV_CLIENT_KIND_DIRECT;
    c.connection = conn_->handle;
    return c;
  }

  // Sends the entry as framed command 10 and returns the answer entry; with `client`, sends that
  // block and copies the answer's block back into it, as the views do.
  Answer framed(const std::vector<uint8_t>& entry, dbv_client_t* client = nullptr) {
    dbv_client_t c = client ? *client : framed_client();
    auto* m = static_cast<uint8_t*>(std::malloc(RECSTORE_MESSAGE_HEAD + entry.size()));
    platform::put_u32(m, 0, RECSTORE_CMD_OPLIST);
    std::memcpy(m + 4, &c, sizeof c);
    std::memcpy(m + RECSTORE_MESSAGE_HEAD, entry.data(), entry.size());
    auto* a = static_cast<uint8_t*>(recstore__win32_interface(m));
    Answer answer;
    if (!a) {
      answer.null = true;
      return answer;
    }
    if (client) std::memcpy(client, a + 4, sizeof *client);
    uint16_t length = platform::get_u16(a, RECSTORE_MESSAGE_HEAD + 4);
    answer.b.assign(a + RECSTORE_MESSAGE_HEAD, a + RECSTORE_MESSAGE_HEAD + std::max<size_t>(length, 16));
    std::free(a);
    return answer;
  }

  // Sends the entry through the direct entry point with `client`, built in a direct request
  // buffer as a user function's views build it (the engine bounds the entry by that buffer).
  Answer direct(const std::vector<uint8_t>& entry, dbv_client_t& client) {
    const size_t room = std::max<size_t>(entry.size(), DBV_DIRECT_BUFFER_SIZE);
    auto* list = static_cast<uint8_t*>(std::calloc(1, room));
    std::memcpy(list, entry.data(), entry.size());
    const uint32_t own = client.direct_request_buffer;
    client.direct_request_buffer = platform::handle_register(list, room, platform::HandleKind::DirectBuffer);
    uint32_t length = 0;
    auto* a = static_cast<uint8_t*>(recstore__user_function_access(list, &client, &length));
    platform::handle_release(client.direct_request_buffer);
    client.direct_request_buffer = own;
    std::free(list);
    Answer answer;
    if (!a) {
      answer.null = true;
      return answer;
    }
    answer.b.assign(a, a + length);
    std::free(a);
    return answer;
  }

  // --- Setting up records directly ---------------------------------------------------------------
  netdb::Address add(int type, const std::vector<uint8_t>& image) {
    EXPECT_EQ(task_->create_record(type, image.data()), 0);
    netdb::Address a = 0;
    task_->current_address(&a);
    return a;
  }
  netdb::Address add_board(uint16_t nr, uint16_t kind = 0, const char* name = "") {
    std::vector<uint8_t> img(BOARD_SIZE, 0);
    platform::put_u16(img.data(), 0, nr);
    std::strncpy(reinterpret_cast<char*>(img.data() + 2), name, 20);
    platform::put_u16(img.data(), 22, kind);
    return add(BOARD, img);
  }
  netdb::Address add_port(uint16_t board, uint16_t port, uint32_t info = 0) {
    std::vector<uint8_t> img(PORT_SIZE, 0);
    platform::put_u16(img.data(), 0, board);
    platform::put_u16(img.data(), 2, port);
    platform::put_u32(img.data(), 4, info);
    return add(PORT, img);
  }
  netdb::Address add_team(uint16_t nr, const char* label = "") {
    std::vector<uint8_t> img(TEAM_SIZE, 0);
    platform::put_u16(img.data(), 0, nr);
    std::strncpy(reinterpret_cast<char*>(img.data() + 2), label, 8);
    return add(TEAM, img);
  }
  netdb::Address add_link(uint16_t prio, char fill = 'x') {
    std::vector<uint8_t> img(LINK_SIZE, 0);
    platform::put_u16(img.data(), 0, prio);
    std::memset(img.data() + 2, fill, 500);
    return add(LINK, img);
  }
  void connect(netdb::Address owner, int set, netdb::Address member) {
    ASSERT_EQ(task_->make_current(owner), 0);
    ASSERT_EQ(task_->set_owner_from_current(set), 0);
    ASSERT_EQ(task_->make_current(member), 0);
    ASSERT_EQ(task_->connect(set), 0);
  }
  bool exists(netdb::Address a) { return task_->make_current(a) == 0; }
  std::vector<netdb::Address> members(netdb::Address owner, int set) {
    std::vector<netdb::Address> out;
    if (task_->make_current(owner) != 0 || task_->set_owner_from_current(set) != 0) return out;
    for (int s = task_->first_member(set); s == 0; s = task_->next_member(set)) {
      netdb::Address a = 0;
      task_->current_member(set, &a);
      out.push_back(a);
    }
    return out;
  }
  std::vector<uint8_t> image(netdb::Address a, size_t size) {
    std::vector<uint8_t> img(size, 0);
    EXPECT_EQ(task_->make_current(a), 0);
    EXPECT_EQ(task_->read_record(img.data()), 0);
    return img;
  }

  // Every record (by its key, with its image) and every set's members, as text.
  std::string snapshot() {
    struct Type {
      int key;
      size_t size;
      std::vector<int> owned_sets;
    } types[] = {{BOARD_NR, BOARD_SIZE, {BOARD_PORT}},
                 {PORT_REA, PORT_SIZE, {PORT_LINK}},
                 {TEAM_NR, TEAM_SIZE, {TEAM_LINK, TEAM_PORT}},
                 {LINK_PRIO, LINK_SIZE, {}}};
    std::ostringstream out;
    for (const Type& t : types) {
      std::vector<netdb::Address> all;
      for (int s = task_->key_first(t.key); s == 0; s = task_->key_next(t.key)) {
        netdb::Address a = 0;
        task_->current_address(&a);
        all.push_back(a);
      }
      for (netdb::Address a : all) {
        out << t.key << " @" << a << ":";
        for (uint8_t c : image(a, t.size)) out << int(c) << ',';
        for (int set : t.owned_sets) {
          out << " set " << set << ":";
          for (netdb::Address m : members(a, set)) out << m << ',';
        }
        out << '\n';
      }
    }
    return out.str();
  }

  std::string dir_;
  std::unique_ptr<netdb::Task> task_;
  recstore_connection* conn_ = nullptr;
};

}  // namespace oplist_test
