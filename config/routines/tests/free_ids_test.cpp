// The free-id pool where its two kinds meet: short ids end at 65,535, long ids begin at 65,536,
// and each counter stops at the end of its range instead of wrapping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "transport.h"

namespace {

using platform::get_u32;
using platform::put_u32;

// An engine in front of the real one that refuses the writes of one view family and op code
// (answer 13, nothing written) while it is armed, and passes everything else on.
struct RefusingEngine {
  static inline dbv::EngineEntryPoints real{};
  static inline uint16_t family = 0;
  static inline uint32_t op = 0;
  static inline int refused = 0;

  static bool refuse(const dbv_client_t& c, const uint8_t* entry) {
    if (!family || c.view_family != family || platform::get_u32(entry, 0) != op) return false;
    ++refused;
    return true;
  }
  // The entry's header sent back with result 13.
  static uint8_t* refusal(const uint8_t* entry, size_t before) {
    const size_t header = recstore_op_header_size(op);
    auto* out = static_cast<uint8_t*>(std::calloc(1, before + header + RECSTORE_ANSWER_SLACK));
    std::memcpy(out + before, entry, header);
    platform::put_u16(out + before, 4, static_cast<uint16_t>(header));
    platform::put_u32(out + before, 8, DBV_ERROR);
    return out;
  }
  static void* framed(void* message) {
    auto* m = static_cast<uint8_t*>(message);
    dbv_client_t c;
    std::memcpy(&c, m + 4, sizeof c);
    if (!refuse(c, m + RECSTORE_MESSAGE_HEAD)) return real.framed(message);
    uint8_t* out = refusal(m + RECSTORE_MESSAGE_HEAD, RECSTORE_MESSAGE_HEAD);
    std::memcpy(out, m, RECSTORE_MESSAGE_HEAD);
    std::free(message);
    return out;
  }
  static void* direct(void* oplist, dbv_client_t* client, uint32_t* length) {
    if (!refuse(*client, static_cast<uint8_t*>(oplist))) return real.direct(oplist, client, length);
    if (length) *length = recstore_op_header_size(op);
    return refusal(static_cast<uint8_t*>(oplist), 0);
  }
  static void install() { real = dbv::set_engine_for_tests({&framed, &direct}); }
  static void remove() {
    dbv::set_engine_for_tests(real);
    family = 0;
  }
};

class FreeIds : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
    RefusingEngine::install();
  }
  void TearDown() override {
    RefusingEngine::remove();
    RoutinesDatabase::TearDown();
  }
  // Refuses the writes `op` of view family `family` from now on (0: none).
  static void refuse(uint16_t family, uint32_t op) {
    RefusingEngine::family = family;
    RefusingEngine::op = op;
    RefusingEngine::refused = 0;
  }

  uint32_t counter(uint8_t kind) {
    uint8_t head[DBX__R08601_FREIE_NR_LISTE_SIZE] = {};
    EXPECT_EQ(dbv086__01_get_freie_nr_liste(&kind, head, client()), 0u);
    return get_u32(head, DBX__A08601_LETZT_BELEGT_OFFSET);
  }
  void set_counter(uint8_t kind, uint32_t value) {
    uint8_t head[DBX__R08601_FREIE_NR_LISTE_SIZE] = {};
    ASSERT_EQ(dbv086__01_get_freie_nr_liste(&kind, head, client()), 0u);
    put_u32(head, DBX__A08601_LETZT_BELEGT_OFFSET, value);
    ASSERT_EQ(dbv086__01_set_freie_nr_liste(&kind, head, client()), 0u);
  }
};

TEST_F(FreeIds, CountersStayInTheirRangesAndNeverHandOutAnIdTwice) {
  struct Case {
    uint8_t kind;
    uint32_t counter;
    std::vector<uint32_t> taken;  // successive takes; 0: refused
  } cases[] = {
      {KFGR_IDKIND_SHORT, 0xFFFD, {0xFFFE, 0xFFFF, 0, 0}},
      {KFGR_IDKIND_SHORT, 0xFFFF, {0}},
      {KFGR_IDKIND_SHORT, 0x10000, {0}},
      {KFGR_IDKIND_SHORT, 0xFFFFFFFF, {0}},
      {KFGR_IDKIND_LONG, 0, {0x10000, 0x10001}},
      {KFGR_IDKIND_LONG, 0xFFFE, {0x10000, 0x10001}},
      {KFGR_IDKIND_LONG, 0xFFFF, {0x10000, 0x10001, 0x10002}},
      {KFGR_IDKIND_LONG, 0x10000, {0x10001}},
      {KFGR_IDKIND_LONG, 0xFFFFFFFD, {0xFFFFFFFE, 0xFFFFFFFF, 0, 0}},
  };
  for (const Case& c : cases) {
    set_counter(c.kind, c.counter);
    std::vector<uint32_t> taken;
    for (size_t i = 0; i < c.taken.size(); ++i) taken.push_back(kfgr_freie_nummer_take(c.kind));
    EXPECT_EQ(taken, c.taken) << "kind " << int(c.kind) << " from " << c.counter;
    // The counter holds the last id handed out; a refusal leaves it alone.
    uint32_t last = c.counter;
    for (uint32_t id : c.taken)
      if (id) last = id;
    EXPECT_EQ(counter(c.kind), last) << "kind " << int(c.kind) << " from " << c.counter;
  }
}

TEST_F(FreeIds, GivenBackIdsReturnUnderTheKindOfTheirRange) {
  set_counter(KFGR_IDKIND_SHORT, 100);
  set_counter(KFGR_IDKIND_LONG, 0x20000);
  // The kind the caller names does not matter: 65,535 is short, 65,536 is long.
  EXPECT_EQ(kfgr_freie_nummer_put(KFGR_IDKIND_LONG, 0xFFFF), 1u);
  EXPECT_EQ(kfgr_freie_nummer_put(KFGR_IDKIND_SHORT, 0x10000), 1u);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_SHORT), 0xFFFFu);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), 0x10000u);
  // The pool is empty again: the counters go on.
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_SHORT), 101u);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), 0x20001u);
}

TEST_F(FreeIds, AFailedStoreOrRemovalHandsOutNothing) {
  set_counter(KFGR_IDKIND_LONG, 0x30000);
  ASSERT_EQ(kfgr_freie_nummer_put(KFGR_IDKIND_LONG, 0x12345), 1u);

  // The given-back id cannot be taken out of the pool: no id, and it stays there.
  refuse(85, RECSTORE_OP_DELETE);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), 0u);
  EXPECT_GT(RefusingEngine::refused, 0);
  refuse(0, 0);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), 0x12345u);

  // The raised counter cannot be stored: no id, and the counter stays where it was.
  refuse(86, RECSTORE_OP_UPDATE);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), 0u);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_SHORT), 0u);
  EXPECT_GT(RefusingEngine::refused, 0);
  refuse(0, 0);
  EXPECT_EQ(counter(KFGR_IDKIND_LONG), 0x30000u);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), 0x30001u);

  // An id that cannot be given back is reported.
  refuse(85, RECSTORE_OP_CREATE);
  EXPECT_EQ(kfgr_freie_nummer_put(KFGR_IDKIND_LONG, 0x12345), 0u);
  refuse(0, 0);
  EXPECT_EQ(kfgr_freie_nummer_take(KFGR_IDKIND_LONG), 0x30002u);
}

}  // namespace
