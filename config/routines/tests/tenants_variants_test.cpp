// Call variants of a tenant: names, destinations and the variant mark of destination keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

namespace {

using platform::put_u32;

// Checks the call-variant routines by both their answers and what they leave in the database.
// SetUp picks a tenant and makes two numbered terminals; a test then fills dest_ through set_arg()
// and intern(), sends it with kfgr__vs_varianten_set and examines the outcome through read() and
// key_state(). The argument from set_arg() points into dest_, so destinations have to be filled in
// after set_arg() and before the call.
class Variants : public RoutinesDatabase {
 protected:
  void SetUp() override {
    RoutinesDatabase::SetUp();
    ASSERT_EQ(kfgr__offline_init(), 1);
    auto ids = kfgr__vs_faidlist_get();
    ASSERT_EQ(ids.ok, 1u);
    tenant_ = ids.value.vs_faidlist_t_val[0];
    // Terminal on port 3 with its own number, terminal on port 4 whose key 1 carries "401".
    key_id_ = add_terminal(7, "301", false);
    // Replaces the id from the first call, so key_state() reads the key of "401"; with the two
    // calls swapped, the mark checks would look at the key of "301".
    key_id_ = add_terminal(8, "401", true);
  }
  // Stores a terminal, a key at the same position and then the number linked to that position, and
  // returns the key's id. Both terminals get a key; to_key changes only the last argument of the
  // link. The buffers start zeroed, so fields not set here are stored as 0.
  uint32_t add_terminal(uint8_t port, const char* number, bool to_key) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
    put_u32(eg, DBX__A04001_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = '0';
    eg[DBX__A04001_TYP_OFFSET] = 1;
    eg[DBX__A04001_RAHMENNR_OFFSET] = 1;
    eg[DBX__A04001_EINBAUPLATZ_OFFSET] = 4;
    eg[DBX__A04001_ANSCHLUSSNR_OFFSET] = port;
    std::memcpy(eg + DBX__A04001_RNR_OFFSET, number, std::strlen(number));
    EXPECT_EQ(dbv040__01_crt_endgeraet(eg, client()), 0u);
    uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
    uint32_t key_id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    put_u32(taste, DBX__A04101_ID_OFFSET, key_id);
    taste[DBX__A04101_TYP_OFFSET] = 1;
    taste[DBX__A04101_PAR_EG_INDEX_OFFSET] = '0';
    std::memcpy(taste + DBX__A04101_ENDG_RNR_OFFSET, number, std::strlen(number));
    // Frame 1, slot 4, the port, part 0 and key 1. The first four must match the position in the
    // terminal record above, whose part byte stays 0.
    uint8_t pos[5] = {1, 4, port, 0, 1};
    std::memcpy(taste + DBX__A04101_RAHMENNR_OFFSET, pos, 5);
    EXPECT_EQ(dbv041__01_crt_taste(taste, client()), 0u);
    // This helper answers 1 on success, while the dbv calls above answer 0.
    EXPECT_EQ(kfgr_rnr_create_linked(number, pos, to_key ? 1 : 0), 1u);
    return key_id;
  }
  uint8_t key_state() {
    uint8_t taste[DBX__R04101_TASTE_SIZE] = {};
    EXPECT_EQ(dbv041__01_get_taste_by_id(&key_id_, taste, client()), 0u);
    return taste[DBX__A04101_ZUSTAND_OFFSET];
  }
  // Resets all ten destinations to AUSL. A second call therefore also wipes what an earlier
  // argument would send, since both point to the same array.
  vs_varianten_set_arg_t set_arg(vs_anrufart_t type) {
    vs_varianten_set_arg_t a{};
    a.firma = tenant_;
    a.anrufart = type;
    for (auto& d : dest_) d = vs_anrufvarziel_t{VS_ANRUFVARZIELART_AUSL, {}, {}};
    a.anrufvarziellist.vs_anrufvarziellist_t_len = 10;
    a.anrufvarziellist.vs_anrufvarziellist_t_val = dest_;
    return a;
  }
  kfgr_result_t<vs_anrufvarziellist_t> read(vs_anrufart_t type) {
    vs_varianten_get_arg_t g{tenant_, {}, type};
    return kfgr__vs_varianten_get(g);
  }
  // Clears the entry first: the copied digits bring no terminator, and nothing of an earlier
  // number may remain behind them.
  static void intern(vs_anrufvarziel_t& d, const char* number) {
    d = {};
    d.zielart = VS_ANRUFVARZIELART_INTERN;
    std::memcpy(d.tlnrnr.tlnrnr, number, std::strlen(number));
  }

  vs_id_t tenant_{};
  uint32_t key_id_ = 0;
  vs_anrufvarziel_t dest_[10];
};

// A new database holds the ten call variants of its tenants: their names read, and the
// destinations of a call type list all ten.
class NewDatabaseVariants : public RoutinesDatabase {};

TEST_F(NewDatabaseVariants, EveryTenantHasTenVariants) {
  ASSERT_EQ(kfgr__offline_init(), 1);
  auto ids = kfgr__vs_faidlist_get();
  ASSERT_EQ(ids.ok, 1u);
  ASSERT_GE(ids.value.vs_faidlist_t_len, 1u);
  // The ids are copied out because the loop makes further routine calls and should not depend on
  // the list storage behind them.
  const std::vector<vs_id_t> tenants(ids.value.vs_faidlist_t_val,
                                     ids.value.vs_faidlist_t_val + ids.value.vs_faidlist_t_len);
  for (const vs_id_t& tenant : tenants) {
    auto names = kfgr__vs_variantennamelist_get(tenant);
    ASSERT_EQ(names.ok, 1u) << names.errorinfo.code;
    ASSERT_EQ(names.value.vs_variantennamelist_t_len, 10u);
    EXPECT_STREQ(names.value.vs_variantennamelist_t_val[0].variantenname, "Variante 0");
    EXPECT_STREQ(names.value.vs_variantennamelist_t_val[9].variantenname, "Variante 9");
    auto first = kfgr__vs_varianten_get(vs_varianten_get_arg_t{tenant, {}, VS_ANRUFART_ERSTANR});
    ASSERT_EQ(first.ok, 1u);
    EXPECT_EQ(first.value.vs_anrufvarziellist_t_len, 10u);
  }
}

TEST_F(Variants, NamesRoundTrip) {
  auto names = kfgr__vs_variantennamelist_get(tenant_);
  ASSERT_EQ(names.ok, 1u);
  ASSERT_EQ(names.value.vs_variantennamelist_t_len, 10u);
  EXPECT_STREQ(names.value.vs_variantennamelist_t_val[2].variantenname, "Variante 2");
  vs_variantenname_t set[10] = {};
  for (int i = 0; i < 10; ++i) std::snprintf(set[i].variantenname, 17, "Tag %d", i);
  // Seventeen letters, A to Q, fill the field without a terminator; the name reads back as the
  // sixteen letters A to P.
  std::memcpy(set[9].variantenname, "ABCDEFGHIJKLMNOPQ", 17);
  vs_variantennamelist_set_arg_t arg{tenant_, {10, set}};
  ASSERT_EQ(kfgr__vs_variantennamelist_set(arg).ok, 1u);
  auto back = kfgr__vs_variantennamelist_get(tenant_);
  EXPECT_STREQ(back.value.vs_variantennamelist_t_val[0].variantenname, "Tag 0");
  EXPECT_STREQ(back.value.vs_variantennamelist_t_val[9].variantenname, "ABCDEFGHIJKLMNOP");
  arg.variantennamelist.vs_variantennamelist_t_len = 9;
  EXPECT_EQ(kfgr__vs_variantennamelist_set(arg).errorinfo.code, 12u);
  vs_id_t none{};
  EXPECT_EQ(kfgr__vs_variantennamelist_get(none).errorinfo.code, 11u);
}

TEST_F(Variants, DestinationsAndTheVariantKeyMark) {
  auto empty = read(VS_ANRUFART_ERSTANR);
  ASSERT_EQ(empty.ok, 1u);
  ASSERT_EQ(empty.value.vs_anrufvarziellist_t_len, 10u);
  for (int v = 0; v < 10; ++v) EXPECT_EQ(empty.value.vs_anrufvarziellist_t_val[v].zielart, VS_ANRUFVARZIELART_AUSL);

  // Variant 1 is the tenant's active one: its key destination gets the mark.
  vs_varianten_set_arg_t a = set_arg(VS_ANRUFART_ERSTANR);
  intern(dest_[1], "401");
  // "301" was linked with flag 0 and "401" with flag 1, yet both must read back as INTERN with
  // their digits.
  intern(dest_[2], "301");
  auto set = kfgr__vs_varianten_set(a);
  ASSERT_EQ(set.ok, 1u) << set.errorinfo.code;
  EXPECT_EQ(key_state() & 0x10, 0x10);
  auto got = read(VS_ANRUFART_ERSTANR);
  ASSERT_EQ(got.ok, 1u);
  EXPECT_EQ(got.value.vs_anrufvarziellist_t_val[1].zielart, VS_ANRUFVARZIELART_INTERN);
  EXPECT_EQ(std::string(got.value.vs_anrufvarziellist_t_val[1].tlnrnr.tlnrnr, 3), "401");
  EXPECT_EQ(got.value.vs_anrufvarziellist_t_val[2].zielart, VS_ANRUFVARZIELART_INTERN);
  EXPECT_EQ(std::string(got.value.vs_anrufvarziellist_t_val[2].tlnrnr.tlnrnr, 3), "301");
  EXPECT_EQ(got.value.vs_anrufvarziellist_t_val[3].zielart, VS_ANRUFVARZIELART_AUSL);

  // The same destinations again change nothing.
  ASSERT_EQ(kfgr__vs_varianten_set(a).ok, 1u);
  EXPECT_EQ(key_state() & 0x10, 0x10);

  // The key on a non-active variant only: no mark.
  a = set_arg(VS_ANRUFART_ERSTANR);
  // set_arg() has put variant 1 back to AUSL, so this set takes "401" away from the active variant
  // and must clear bit 0x10.
  intern(dest_[3], "401");
  ASSERT_EQ(kfgr__vs_varianten_set(a).ok, 1u);
  EXPECT_EQ(key_state() & 0x10, 0);
  EXPECT_EQ(read(VS_ANRUFART_ERSTANR).value.vs_anrufvarziellist_t_val[1].zielart, VS_ANRUFVARZIELART_AUSL);
}

TEST_F(Variants, RefusedDestinationsWriteNothing) {
  vs_varianten_set_arg_t a = set_arg(VS_ANRUFART_ERSTANR);
  intern(dest_[0], "401");
  dest_[4].zielart = VS_ANRUFVARZIELART_ALLGAF;
  EXPECT_EQ(kfgr__vs_varianten_set(a).errorinfo.code, 12u);
  // Restores entry 4, so that the unknown number "999" is the only reason left for the next
  // refusal.
  dest_[4].zielart = VS_ANRUFVARZIELART_AUSL;
  intern(dest_[5], "999");
  EXPECT_EQ(kfgr__vs_varianten_set(a).errorinfo.code, 12u);
  // Charge calls may not go to a terminal.
  vs_varianten_set_arg_t charge = set_arg(VS_ANRUFART_GEBANR);
  intern(dest_[1], "301");
  EXPECT_EQ(kfgr__vs_varianten_set(charge).errorinfo.code, 168u);
  // Entry 0 held the valid "401" in both refused first calls; finding AUSL there shows that a
  // refusal does not store the good entries either.
  for (vs_anrufart_t t : {VS_ANRUFART_ERSTANR, VS_ANRUFART_GEBANR})
    for (int v = 0; v < 10; ++v) EXPECT_EQ(read(t).value.vs_anrufvarziellist_t_val[v].zielart, VS_ANRUFVARZIELART_AUSL);
  // Overflow calls need a trunk group.
  EXPECT_EQ(kfgr__vs_varianten_set(set_arg(VS_ANRUFART_ABWURFANR)).errorinfo.code, 12u);
}

}  // namespace
