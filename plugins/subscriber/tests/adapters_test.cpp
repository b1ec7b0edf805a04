// The record version adapters: V.24 codings both ways, key layouts with their feature lists.
#include "frvsubscriber/adapters.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/runtime.h"

namespace {

using namespace frvsubscriber;

TEST(V24, OlderCodingsBecomeEnumerationsAndBack) {
  struct Row {
    vs_v24param_t older;
    vs_v24einst_t newer;
    // Kept apart from `older` because the way back isn't always exact: data bits 7 in the third
    // row become VS_DATABITS_NONE and return as 0, and the rate 19200 in the last row returns as
    // 0.
    vs_v24param_t back;
  };
  const Row rows[] = {
      // zeros: off, no rate, no parity, 7 bits, 1 stop bit, and back to zeros
      {{static_cast<vs_intfunc_t>(0), 0, static_cast<vs_parity_t>(0), 0, static_cast<vs_stopbits_t>(0)},
       {VS_V24MODE_OFF, VS_BAUD_NONE, VS_PARITY_NOPARITY, VS_DATABITS_7, VS_STOPBITS_1},
       {static_cast<vs_intfunc_t>(0), 0, static_cast<vs_parity_t>(0), 0, static_cast<vs_stopbits_t>(0)}},
      {{static_cast<vs_intfunc_t>(2), 9600, static_cast<vs_parity_t>(2), 1, static_cast<vs_stopbits_t>(1)},
       {VS_V24MODE_TAPI, VS_BAUD_9600, VS_PARITY_EVEN, VS_DATABITS_8, VS_STOPBITS_2},
       {static_cast<vs_intfunc_t>(2), 9600, static_cast<vs_parity_t>(2), 1, static_cast<vs_stopbits_t>(1)}},
      {{static_cast<vs_intfunc_t>(3), 300, static_cast<vs_parity_t>(1), 7, static_cast<vs_stopbits_t>(-1)},
       {VS_V24MODE_DRUCKER, VS_BAUD_300, VS_PARITY_ODD, VS_DATABITS_NONE, VS_STOPBITS_NONE},
       {static_cast<vs_intfunc_t>(3), 300, static_cast<vs_parity_t>(1), 0, static_cast<vs_stopbits_t>(-1)}},
      {{static_cast<vs_intfunc_t>(1), 19200, static_cast<vs_parity_t>(5), 0, static_cast<vs_stopbits_t>(7)},
       {VS_V24MODE_NONE, VS_BAUD_NONE, VS_PARITY_NOPARITY, VS_DATABITS_7, VS_STOPBITS_NONE},
       {static_cast<vs_intfunc_t>(0), 0, static_cast<vs_parity_t>(0), 0, static_cast<vs_stopbits_t>(-1)}},
  };
  for (const Row& r : rows) {
    // memcmp looks at the whole record, so both targets start zeroed to give every byte a definite
    // value.
    vs_v24einst_t newer{};
    V24ParamToV24Einst(newer, r.older);
    EXPECT_EQ(std::memcmp(&newer, &r.newer, sizeof newer), 0) << r.older.baudrate;
    vs_v24param_t back{};
    V24EinstToV24Param(back, newer);
    EXPECT_EQ(std::memcmp(&back, &r.back, sizeof back), 0) << r.older.baudrate;
  }
  // What the older layout cannot carry is lost on the way through it.
  for (auto parity : {VS_PARITY_MARK, VS_PARITY_SPACE}) {
    // Mark and space parity fall back to 0, the rate 19200 to 0 and VS_STOPBITS_15 to -1, the same
    // values that stand for "none" in the table above.
    vs_v24param_t older{};
    V24EinstToV24Param(older, {VS_V24MODE_TAPI, VS_BAUD_19200, parity, VS_DATABITS_8, VS_STOPBITS_15});
    EXPECT_EQ(older.baudrate, 0u);
    EXPECT_EQ(older.parity, static_cast<vs_parity_t>(0));
    EXPECT_EQ(older.stopbits, static_cast<vs_stopbits_t>(-1));
  }
}

TEST(Settings, SharedFieldsAndFlagsPassUnchanged) {
  vs_egeinst4_t four{};
  four.lshandapp = 4;
  four.mfvauto = vs_bool_true;
  four.flags = 0x55;
  // The one V.24 value set here has a counterpart in both layouts. The remaining zeros also
  // survive the round trip, as the first row of the V24 test shows, so the closing memcmp can
  // demand an identical record.
  four.v24param.baudrate = 4800;
  vs_egeinst5_t five{};
  EgEinst4ToEgEinst5(five, four);
  EXPECT_EQ(five.lshandapp, 4u);
  EXPECT_EQ(five.mfvauto, vs_bool_true);
  EXPECT_EQ(five.flags, 0x55u);
  EXPECT_EQ(five.v24einst.baudrate, VS_BAUD_4800);
  vs_egeinst4_t again{};
  EgEinst5ToEgEinst4(again, five);
  EXPECT_EQ(std::memcmp(&again, &four, sizeof four), 0);
}

// Builds a key with three features whose ids begin with 1, 2 and 3, so that a lost or reordered
// entry shows. The list comes from CoTaskMemAlloc and belongs to the caller, who has to release it
// with CoTaskMemFree.
vs_tainfo2_t key_with_features(vs_tatyp_t type, unsigned tenant) {
  vs_tainfo2_t key{};
  key.typ = type;
  key.pos = 4;
  auto* f = static_cast<vs_talminfo2_t*>(platform::com::CoTaskMemAlloc(3 * sizeof(vs_talminfo2_t)));
  std::memset(static_cast<void*>(f), 0, 3 * sizeof(vs_talminfo2_t));
  for (int i = 0; i < 3; ++i) {
    f[i].firmanr = tenant;
    f[i].reftaid.id[0] = static_cast<char>(i + 1);
  }
  key.ftaattr.infolist = {3, f};
  return key;
}

TEST(Keys, FunctionKeysKeepTheirFeaturesWithoutTheTenantOtherKeysLoseThem) {
  vs_tainfo2_t fkt = key_with_features(VS_TATYP_FKT, 5);
  vs_tainfo_t older;
  // The older layout is only the stopover: ids and position must come back as they were, while
  // tenant 5 must return as 0.
  ASSERT_TRUE(TaInfo2ToTaInfo(older, fkt));
  vs_tainfo2_t back;
  ASSERT_TRUE(TaInfoToTaInfo2(back, older));
  ASSERT_EQ(back.ftaattr.infolist.vs_talminfo2list_t_len, 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.ftaattr.infolist.vs_talminfo2list_t_val[i].firmanr, 0u);
    EXPECT_EQ(back.ftaattr.infolist.vs_talminfo2list_t_val[i].reftaid.id[0], i + 1);
  }
  EXPECT_EQ(back.pos, 4u);

  vs_tainfo2_t mi = key_with_features(VS_TATYP_MI, 5);
  vs_tainfo_t mi_older;
  ASSERT_TRUE(TaInfo2ToTaInfo(mi_older, mi));
  // For this key type the conversion succeeds but drops the list; length and pointer are both
  // cleared, so mi_older owns nothing to release.
  EXPECT_EQ(mi_older.ftaattr.infolist.vs_talminfolist_t_len, 0u);
  EXPECT_EQ(mi_older.ftaattr.infolist.vs_talminfolist_t_val, nullptr);

  // Each conversion that keeps features allocates a block of its own, which leaves four to free:
  // two from the helper and one each in older and back.
  for (void* p : {static_cast<void*>(fkt.ftaattr.infolist.vs_talminfo2list_t_val),
                  static_cast<void*>(older.ftaattr.infolist.vs_talminfolist_t_val),
                  static_cast<void*>(back.ftaattr.infolist.vs_talminfo2list_t_val),
                  static_cast<void*>(mi.ftaattr.infolist.vs_talminfo2list_t_val)})
    platform::com::CoTaskMemFree(p);
}

TEST(Keys, AConversionThatCannotCopyTheFeaturesFails) {
  vs_tainfo2_t fkt = key_with_features(VS_TATYP_FKT, 1);
  // Makes the copy of the feature list fail. The allocator is set outside the test's own objects,
  // so it has to be taken out again below before other conversions run.
  SetFeatureAllocator([](size_t) -> void* { return nullptr; });
  vs_tainfo_t older;
  EXPECT_FALSE(TaInfo2ToTaInfo(older, fkt));
  // Even after the failure the target must not claim entries that it has no block for.
  EXPECT_EQ(older.ftaattr.infolist.vs_talminfolist_t_len, 0u);
  SetFeatureAllocator(nullptr);
  // A record that claims features without a block cannot be converted either.
  vs_tainfo_t broken{};
  broken.typ = VS_TATYP_DS;
  // Two entries are claimed while the zeroed list pointer stays null, so the adapter must refuse
  // before reading from it.
  broken.ftaattr.infolist.vs_talminfolist_t_len = 2;
  vs_tainfo2_t target;
  EXPECT_FALSE(TaInfoToTaInfo2(target, broken));
  // The failed conversion leaves the source list with its owner, so it is still freed here.
  platform::com::CoTaskMemFree(fkt.ftaattr.infolist.vs_talminfo2list_t_val);
}

}  // namespace
