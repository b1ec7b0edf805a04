// A configuration database bound to the engine, filled through the database library, and user
// functions called through the views' entry point (command 12).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "descriptors.h"
#include "instance.h"
#include "netdb/netdb.h"
#include "platform/bytes.h"
#include "platform/paths.h"
#include "recstore/test_support.h"
#include "recstore/user_functions.h"

namespace uf_test {

using netdb::Address;

// A record image or an input block under construction.
struct Bytes {
  std::vector<uint8_t> b;
  explicit Bytes(size_t n = 0) : b(n, 0) {}
  Bytes& u8(size_t at, uint8_t v) {
    grow(at + 1);
    b[at] = v;
    return *this;
  }
  Bytes& u16(size_t at, uint16_t v) {
    grow(at + 2);
    platform::put_u16(b.data(), at, v);
    return *this;
  }
  Bytes& u32(size_t at, uint32_t v) {
    grow(at + 4);
    platform::put_u32(b.data(), at, v);
    return *this;
  }
  Bytes& str(size_t at, const char* s) {
    grow(at + std::strlen(s));
    std::memcpy(b.data() + at, s, std::strlen(s));
    return *this;
  }
  Bytes& raw(size_t at, const std::vector<uint8_t>& v) {
    grow(at + v.size());
    std::memcpy(b.data() + at, v.data(), v.size());
    return *this;
  }
  void grow(size_t n) {
    if (b.size() < n) b.resize(n, 0);
  }
};

// What a user function answered.
struct Out {
  uint32_t result = 0;
  std::vector<uint8_t> b;
  size_t size() const { return b.size(); }
  uint8_t u8(size_t at) const { return b.at(at); }
  uint16_t u16(size_t at) const { return uint16_t(b.at(at) | b.at(at + 1) << 8); }
  uint32_t u32(size_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
  std::string str(size_t at, size_t n) const {
    std::string s(reinterpret_cast<const char*>(b.data() + at), n);
    return s.substr(0, s.find('\0'));
  }
  std::vector<uint8_t> bytes(size_t at, size_t n) const { return {b.begin() + at, b.begin() + at + n}; }
};

class UserFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recstore__reset_for_tests();
    recstore__set_transaction_entry_points(nullptr, true);
    dir_ = platform::make_temp_dir("userfn-");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(recstore__write_embedded_file(2, (dir_ + "/dbx.dbd").c_str()), 0);
    task_ = std::make_unique<netdb::Task>();
    task_->set_dictionary_dir(dir_);
    task_->set_data_dir(dir_);
    ASSERT_EQ(task_->open("dbx"), 0);
    ASSERT_EQ(task_->initialize(), 0);
    recstore__connection(1)->task = task_.get();
    ASSERT_EQ(dbv__get_client_info(0, 0, &client_), 0u);
  }

  void TearDown() override {
    dbv__free_client(&client_);
    recstore__connection(1)->task = nullptr;
    task_.reset();
    recstore__set_transaction_entry_points(nullptr, true);
    recstore__reset_for_tests();
    platform::remove_tree(dir_);
  }

  // Runs user function `number` with `input` through the views' entry point.
  Out call(uint32_t number, const Bytes& input) {
    Out out;
    out.b.assign(RECSTORE_UF_OUTPUT_ROOM, 0xEE);
    uint32_t length = uint32_t(input.b.size());
    out.result = dbv__user_function(&client_, number, input.b.data(), out.b.data(), &length);
    out.b.resize(length);
    return out;
  }

  // --- Filling the database ----------------------------------------------------------------------
  Address add(int type, const Bytes& image) {
    Bytes img = image;
    img.grow(size_of(type));
    EXPECT_EQ(task_->create_record(type, img.b.data()), 0) << "record type " << type;
    Address a = 0;
    task_->current_address(&a);
    return a;
  }
  void connect(Address owner, int set, Address member) {
    ASSERT_EQ(task_->make_current(owner), 0);
    ASSERT_EQ(task_->set_owner_from_current(set), 0);
    ASSERT_EQ(task_->make_current(member), 0);
    ASSERT_EQ(task_->connect(set), 0) << "set " << set;
  }
  size_t size_of(int type) {
    int index = 0;
    netdb::RecordEntry e;
    EXPECT_EQ(task_->record_index(type, &index), 0);
    EXPECT_EQ(task_->record_entry(index, &e), 0);
    return size_t(e.slot_length - e.data_offset);
  }
  std::vector<uint8_t> image(Address a) {
    EXPECT_EQ(task_->make_current(a), 0);
    int type = 0;
    task_->current_type(&type);
    std::vector<uint8_t> img(size_of(type));
    EXPECT_EQ(task_->read_record(img.data()), 0);
    return img;
  }
  bool exists(Address a) { return task_->make_current(a) == 0; }
  std::vector<Address> members(Address owner, int set) {
    std::vector<Address> out;
    if (task_->make_current(owner) != 0 || task_->set_owner_from_current(set) != 0) return out;
    for (int s = task_->first_member(set); s == 0; s = task_->next_member(set)) {
      Address a = 0;
      task_->current_member(set, &a);
      out.push_back(a);
    }
    return out;
  }
  Address owner(Address member, int set) {
    if (task_->make_current(member) != 0 || task_->find_owner(set) != 0) return 0;
    Address a = 0;
    task_->current_address(&a);
    return a;
  }
  // Every record reached through a key field, with its image.
  std::string dump(int key_field) {
    std::string out;
    std::vector<Address> all;
    for (int s = task_->key_first(key_field); s == 0; s = task_->key_next(key_field)) {
      Address a = 0;
      task_->current_address(&a);
      all.push_back(a);
    }
    for (Address a : all) {
      out += std::to_string(a) + ":";
      for (uint8_t c : image(a)) out += std::to_string(c) + ",";
      out += "\n";
    }
    return out;
  }

  // Call number (group, digits) with evaluation result `erg` and number type `typ`.
  Address add_number(uint32_t id, uint8_t group, const char* digits, uint8_t erg = 0, uint8_t typ = 0,
                     uint8_t speed_dial = 0) {
    Bytes b;
    b.u32(DBX__A09201_ID_OFFSET, id)
        .str(DBX__A09201_RNR_OFFSET, digits)
        .u8(DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET, group)
        .u8(DBX__A09201_RNR_BEW_ERG_OFFSET, erg)
        .u8(DBX__A09201_RNR_TYP_OFFSET, typ)
        .u8(DBX__A09201_RNR_KURZW_GRP_OFFSET, speed_dial);
    return add(DBX__R09201_RNR, b);
  }
  Address add_name(uint32_t id, const char* name, uint8_t type) {
    Bytes b;
    b.u32(DBX__A09101_ID_OFFSET, id).str(DBX__A09101_TB_NAME_OFFSET, name).u8(DBX__A09101_TB_NAMETYP_OFFSET, type);
    return add(DBX__R09101_TBUCH, b);
  }
  Address add_terminal(uint32_t id, uint8_t r, uint8_t e, uint8_t a, uint8_t c, uint32_t parallel = 0) {
    Bytes b;
    b.u32(DBX__A04001_ID_OFFSET, id)
        .u32(DBX__A04001_PARALLEL_EG_ID_OFFSET, parallel)
        .str(DBX__A04001_RNR_OFFSET, std::to_string(id).c_str())
        .u8(DBX__A04001_RAHMENNR_OFFSET, r)
        .u8(DBX__A04001_EINBAUPLATZ_OFFSET, e)
        .u8(DBX__A04001_ANSCHLUSSNR_OFFSET, a)
        .u8(DBX__A04001_CRI_OFFSET, c);
    return add(DBX__R04001_ENDGERAET, b);
  }
  Address add_key(uint32_t id, uint8_t r, uint8_t e, uint8_t a, uint8_t c, uint8_t t) {
    Bytes b;
    b.u32(DBX__A04101_ID_OFFSET, id)
        .u16(DBX__A04101_RUF_REF_OFFSET, uint16_t(id))  // keeps the call-reference key unique
        .u8(DBX__A04101_RAHMENNR_OFFSET, r)
        .u8(DBX__A04101_EINBAUPLATZ_OFFSET, e)
        .u8(DBX__A04101_ANSCHLUSSNR_OFFSET, a)
        .u8(DBX__A04101_CRI_OFFSET, c)
        .u8(DBX__A04101_TASTEN_NR_OFFSET, t);
    return add(DBX__R04101_TASTE, b);
  }
  Address add_function_key(uint32_t id, uint8_t r, uint8_t e, uint8_t a, uint8_t c, uint8_t t) {
    Bytes b;
    b.u32(DBX__A04401_ID_OFFSET, id)
        .u8(DBX__A04401_RAHMENNR_OFFSET, r)
        .u8(DBX__A04401_EINBAUPLATZ_OFFSET, e)
        .u8(DBX__A04401_ANSCHLUSSNR_OFFSET, a)
        .u8(DBX__A04401_CRI_OFFSET, c)
        .u8(DBX__A04401_TASTEN_NR_OFFSET, t);
    return add(DBX__R04401_F_TASTE, b);
  }
  Address add_trunk_group(uint32_t id, uint8_t number, uint16_t last_line = 0, uint8_t line_type = 0) {
    Bytes b;
    b.u32(DBX__A07001_ID_OFFSET, id)
        .u8(DBX__A07001_BUENDEL_NR_OFFSET, number)
        .u16(DBX__A07001_LETZTE_LTG_OFFSET, last_line)
        .u8(DBX__A07001_LEITUNGS_TYP_OFFSET, line_type);
    return add(DBX__R07001_BUENDEL, b);
  }
  Address add_route(uint32_t id, uint8_t number, uint8_t next = 0) {
    Bytes b;
    b.u32(DBX__A07101_ID_OFFSET, id).u8(DBX__A07101_LW_NR_OFFSET, number).u8(DBX__A07101_LW_NR_VORWAERTS_OFFSET, next);
    return add(DBX__R07101_LEITWEG, b);
  }
  Address add_line(uint32_t id, uint16_t channel, bool busy, bool allowed, uint8_t port) {
    Bytes b;
    b.u32(DBX__A02401_ID_OFFSET, id)
        .u16(DBX__A02401_LTG_KANAL_OFFSET, channel)
        .u8(DBX__A02401_VT_BEL_ZUSTAND_OFFSET, busy ? 1 : 0)
        .u8(DBX__A02401_VT_ERLAUBT_OFFSET, allowed ? 1 : 0)
        .u8(DBX__A02401_RAHMENNR_OFFSET, 1)
        .u8(DBX__A02401_EINBAUPLATZ_OFFSET, 2)
        .u8(DBX__A02401_ANSCHLUSSNR_OFFSET, port);
    return add(DBX__R02401_EXTLTG_BKANAL, b);
  }

  // Entry points whose commit fails: the engine's transaction is aborted instead, as when the
  // library refuses to commit.
  static uint32_t failing_commit(dbv_client_t* client) {
    dbv__abort_transaction(client);
    return DBV_ERROR;
  }
  void make_commits_fail() {
    static const recstore_transaction_entry_points ep{dbv__start_transaction, failing_commit, dbv__abort_transaction};
    recstore__set_transaction_entry_points(&ep, false);
  }
  void remove_transaction_entry_points() { recstore__set_transaction_entry_points(nullptr, false); }

  std::string dir_;
  std::unique_ptr<netdb::Task> task_;
  dbv_client_t client_{};
};

}  // namespace uf_test
