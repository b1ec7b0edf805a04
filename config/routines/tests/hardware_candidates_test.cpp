// Candidate-value lists: the filters by line type, context lists, free IP port numbers and the
// hardware lists built on them.
#include <type_traits>
#include <vector>

#include "hardware_fixture.h"

namespace {

using hwtest::Hardware;
using hwtest::make_id;

// Turns a counted list of any element type into integers, so that lists of different enumerations
// can be compared with plain numbers. A length of 0 gives an empty vector and val is not read.
template <class T>
std::vector<int> values(u_int len, T* val) {
  std::vector<int> out;
  for (u_int i = 0; i < len; ++i) out.push_back(static_cast<int>(val[i]));
  return out;
}
// Builds the two field names from the list's type name. The argument l is used twice, so it should
// be a variable and not a call.
#define LIST(l, name) (values(l.name##_len, l.name##_val))

TEST(Candidates, ListsByLineType) {
  struct Case {
    int line_type;
    // For protocols only the number is compared; the other two lists are compared value by value
    // and in order.
    size_t protocols;
    std::vector<int> konfig, belart;
  };
  // Type 10 shows that a line type without choices gets empty lists and not an error.
  const Case cases[] = {
      {1, 1, {0}, {0}},
      {6, 18, {0, 1, 2}, {0, 1, 2, 3, 4, 5, 6}},
      {7, 1, {1}, {2, 4, 6}},
      {13, 1, {1}, {5}},
      {10, 0, {}, {}},
      {0x107, 1, {1}, {2, 4, 6}},  // only the low byte counts
  };
  for (const Case& c : cases) {
    // The cast lets values through that are no enumerator, such as 0x107, whose low byte 0x07
    // makes it behave like type 7.
    auto lt = static_cast<vs_xltgtyp_t>(c.line_type);
    auto p = kfgr__vs_protokolllist_get_cand(lt).value;
    EXPECT_EQ(p.vs_protokolllist_t_len, c.protocols) << c.line_type;
    auto k = kfgr__vs_konfiglist_get_cand(lt).value;
    EXPECT_EQ(LIST(k, vs_konfiglist_t), c.konfig) << c.line_type;
    auto b = kfgr__vs_belegungsartlist_get_cand(lt).value;
    EXPECT_EQ(LIST(b, vs_belegungsartlist_t), c.belart) << c.line_type;
  }
  // SIP offers the protocol a SIP trunk group stores.
  auto sip = kfgr__vs_protokolllist_get_cand(VS_XLTGTYP_SIP).value;
  EXPECT_EQ(LIST(sip, vs_protokolllist_t), std::vector<int>{VS_PROTOKOLL_SIP});
  auto dir = kfgr__vs_verkehrsrichtunglist_get_cand(VS_XLTGTYP_S2MAS).value;
  EXPECT_EQ(LIST(dir, vs_verkehrsrichtunglist_t), (std::vector<int>{1, 2, 4, 5}));
  auto ex = kfgr__vs_protokollexlist_get_cand(VS_XLTGTYP_S0AS).value;
  EXPECT_EQ(LIST(ex, vs_protokollexlist_t), (std::vector<int>{0, 1}));
  // Type 99 matches no line type; the answer is then the single value 0, not an empty list.
  ex = kfgr__vs_protokollexlist_get_cand(static_cast<vs_xltgtyp_t>(99)).value;
  EXPECT_EQ(LIST(ex, vs_protokollexlist_t), (std::vector<int>{0}));
}

TEST(Candidates, ContextAndFixedLists) {
  auto z = kfgr__vs_anrufzielartlist_get_cand(2).value;
  // Context 2 lacks the value 4 that context 0 offers; a context outside the range, such as 10, is
  // refused below.
  EXPECT_EQ(LIST(z, vs_anrufzielartlist_t), (std::vector<int>{1, 3, 6}));
  z = kfgr__vs_anrufzielartlist_get_cand(0).value;
  EXPECT_EQ(LIST(z, vs_anrufzielartlist_t), (std::vector<int>{1, 3, 4, 6}));
  EXPECT_EQ(kfgr__vs_anrufzielartlist_get_cand(10).errorinfo.code, 12u);
  for (unsigned context : {0u, 1u, 3u, 4u})  // 0 and 4: a new connection's codec pages
    EXPECT_EQ(kfgr__vs_voipcodeclist_get_cand({context}).value.vs_voipcodeclist_t_len, 4u) << context;
  EXPECT_EQ(kfgr__vs_packetsizelist_get_cand(VS_VOIPCODEC_NONE).errorinfo.code, 12u);
  auto bw = kfgr__vs_bandbreitelist_get_cand({}).value;
  EXPECT_EQ(LIST(bw, vs_ulist_t), (std::vector<int>{64, 128, 2048}));
  auto ka = kfgr__vs_keepalivelist_get_cand({}).value;
  EXPECT_EQ(ka.vs_ulist_t_val[0], 0u);
  EXPECT_EQ(ka.vs_ulist_t_len, 6u);
  EXPECT_EQ(kfgr__vs_amtsberlist_get_cand(VS_XLTGTYP_NONE).value.vs_amtsberlist_t_len, 8u);
  auto fv = kfgr__vs_fvlayerlist_get_cand(VS_XLTGTYP_QSIGIP).value;
  EXPECT_EQ(LIST(fv, vs_fvlayerlist_t), (std::vector<int>{VS_FVLAYER_XXM, VS_FVLAYER_XXS}));
  // An empty list and a list holding only the value for none are different answers: H323 gets the
  // first, ASH the second.
  EXPECT_EQ(kfgr__vs_fvlayerlist_get_cand(VS_XLTGTYP_H323).value.vs_fvlayerlist_t_len, 0u);
  fv = kfgr__vs_fvlayerlist_get_cand(VS_XLTGTYP_S0FV).value;
  EXPECT_EQ(fv.vs_fvlayerlist_t_len, 8u);
  fv = kfgr__vs_fvlayerlist_get_cand(VS_XLTGTYP_ASH).value;
  EXPECT_EQ(LIST(fv, vs_fvlayerlist_t), std::vector<int>{VS_FVLAYER_NONE});
  vs_antyplist_get_cand3_arg_t a{VS_XLTGTYP_S0MSN, {}, VS_ANTYPDISCR_FSA};
  auto an = kfgr__vs_antyplist_get_cand3(a).value;
  EXPECT_EQ(LIST(an, vs_antyplist_t), std::vector<int>{VS_ANTYP_S0MSN});
  // The line type stays the same and only the discriminator changes, which widens the answer from
  // one entry to two.
  a.antypdiscr = VS_ANTYPDISCR_XLTGTYP;
  an = kfgr__vs_antyplist_get_cand3(a).value;
  EXPECT_EQ(LIST(an, vs_antyplist_t), (std::vector<int>{VS_ANTYP_AS, VS_ANTYP_S0MSN}));
}

// A new database offers for each codec the packet times its check accepts (a codec page of a
// new system can be saved with what it offers).
TEST_F(Hardware, NewDatabaseOffersThePacketTimesTheCodecCheckAccepts) {
  // These times come from the unmodified default image; the next test changes that image and
  // expects the lists to follow.
  const std::pair<vs_voipcodec_t, std::vector<int>> expected[] = {
      {VS_VOIPCODEC_G711, {10, 20, 30}},
      {VS_VOIPCODEC_G723_53, {30, 60}},
      {VS_VOIPCODEC_G729, {10, 20, 30, 40, 50, 60, 70, 80}}};
  for (const auto& [codec, times] : expected) {
    auto p = kfgr__vs_packetsizelist_get_cand(codec);
    ASSERT_EQ(p.ok, 1u) << codec;
    EXPECT_EQ(LIST(p.value, vs_packetsizelist_t), times) << codec;
  }
}

TEST_F(Hardware, PacketTimesComeFromTheDefaultImage) {
  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  ASSERT_NE(image, nullptr);
  // Fills ten consecutive 32-bit entries with the values 10 to 19, none of them zero, so all ten
  // count.
  for (uint32_t i = 0; i < 10; ++i) platform::put_u32(image->bytes, kfgr_image::kCodecList2 + i * 4, 10 + i);
  auto p2 = kfgr__vs_packetsizelist_get_cand(VS_VOIPCODEC_G723_53).value;
  EXPECT_EQ(p2.vs_packetsizelist_t_len, 10u);
  // Both G723 rates are served from the one list just written.
  EXPECT_EQ(kfgr__vs_packetsizelist_get_cand(VS_VOIPCODEC_G723_63).value.vs_packetsizelist_t_len, 10u);
  // A zero entry ends the list. Placed first, it leaves nothing to offer.
  platform::put_u32(image->bytes, kfgr_image::kCodecList4, 0);
  EXPECT_EQ(kfgr__vs_packetsizelist_get_cand(VS_VOIPCODEC_G729).value.vs_packetsizelist_t_len, 0u);
}

TEST_F(Hardware, FreeIpPortNumbersOfAController) {
  // IP trunks of every kind on the seeded controller (slot 17): Q.SIG over IP on 187, SIP on 240.
  const uint8_t uses[][3] = {{187, 19, 10}, {240, 25, 20}, {200, 0, 30}};
  for (const auto& u : uses) {
    uint8_t key[3] = {1, 17, u[0]}, values[2] = {u[0], u[1]};
    ASSERT_EQ(dbv013__14_set_ans_typ_verbanr(key, values, client()), 0u);
    uint8_t trunk[DBX__R30001_IP_TRUNK_SIZE] = {};
    trunk[DBX__A30001_RAHMENNR_OFFSET] = 1;
    trunk[DBX__A30001_EINBAUPLATZ_OFFSET] = 17;
    trunk[DBX__A30001_ANSCHLUSSNR_OFFSET] = u[0];
    platform::put_u16(trunk, DBX__A30001_TRUNK_NR_OFFSET, u[0]);
    platform::put_u16(trunk, DBX__A30001_IP_PORTNR_OFFSET, static_cast<uint16_t>(10000 + u[2]));
    ASSERT_EQ(dbv300__01_crt_ip_trunk(trunk, client()), 0u);
  }
  kfgr_portaddr_free_t free = kfgr_portaddr_free_get(1, 17);
  ASSERT_EQ(free.ok, 1u);
  // Entry i stands for port 10000 + 5 * i, so 10010 is entry 2 and 10020 entry 4. A number in use
  // is marked by 0 in its place, and the others keep their index.
  EXPECT_EQ(free.ports[2], 0u);   // 10010, Q.SIG over IP
  EXPECT_EQ(free.ports[4], 0u);   // 10020, SIP on port 240
  EXPECT_EQ(free.ports[6], 10030u);  // a port without an IP line type does not count
  EXPECT_EQ(free.ports[10], 10050u);

  uint8_t re[2] = {1, 17}, m[DBX__R01201_BAUGRUPPE_SIZE];
  ASSERT_EQ(dbv012__01_get_baugruppe(re, m, client()), 0u);
  vs_portaddrlist_get_cand_arg_t arg{2, make_id(platform::get_u32(m, DBX__A01201_ID_OFFSET))};
  auto list = kfgr__vs_portaddrlist_get_cand(arg).value;
  // Context 2 leaves out the two numbers in use, 10010 and 10020; context 4 below gives ten
  // entries for the same controller.
  EXPECT_EQ(list.vs_ulist_t_len, 8u);
  arg.kontext = 4;
  EXPECT_EQ(kfgr__vs_portaddrlist_get_cand(arg).value.vs_ulist_t_len, 10u);
  arg.bgid = make_id(0);
  // Id 0 is refused as invalid input with status 12, while an id that merely belongs to no module
  // gives 20.
  EXPECT_EQ(kfgr__vs_portaddrlist_get_cand(arg).errorinfo.code, 12u);
  arg = {2, make_id(4711)};
  EXPECT_EQ(kfgr__vs_portaddrlist_get_cand(arg).errorinfo.code, 20u);
}

TEST_F(Hardware, OverflowTrunkGroupsStayInTheirClass) {
  // The seeded trunk group 1 (analogue) plus an S0 tie line group 2 and an analogue group 3.
  for (uint8_t nr : {2, 3}) {
    uint8_t b[DBX__R07001_BUENDEL_SIZE] = {};
    platform::put_u32(b, DBX__A07001_ID_OFFSET, kfgr_freie_nummer_take(KFGR_IDKIND_LONG));
    b[DBX__A07001_BUENDEL_NR_OFFSET] = nr;
    // Group 2 gets line type 3 and group 3 the type 2, so that only group 3 shares the class of
    // the seeded group 1.
    b[DBX__A07001_LEITUNGS_TYP_OFFSET] = nr == 2 ? 3 : 2;
    ASSERT_EQ(dbv070__01_crt_buendel(b, client()), 0u);
  }
  auto all = kfgr__vs_ubndlnrlist_get_cand(make_id(0)).value;
  // Without a trunk group of its own the caller is offered all of them, with 0 as an additional
  // choice.
  EXPECT_EQ(LIST(all, vs_ulist_t), (std::vector<int>{0, 1, 2, 3}));
  uint8_t nr = 1, b[DBX__R07001_BUENDEL_SIZE];
  ASSERT_EQ(dbv070__01_get_buendel(&nr, b, client()), 0u);
  auto own = kfgr__vs_ubndlnrlist_get_cand(make_id(platform::get_u32(b, DBX__A07001_ID_OFFSET))).value;
  // Group 1 is not offered to itself, and group 2 is of another class. What remains is 0 and group
  // 3.
  EXPECT_EQ(LIST(own, vs_ulist_t), (std::vector<int>{0, 3}));
  EXPECT_EQ(kfgr__vs_ubndlnrlist_get_cand(make_id(99999)).errorinfo.code, 11u);
}

}  // namespace

namespace {

TEST_F(Hardware, MelodiesByTerminalHardware) {
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
  platform::put_u32(eg, DBX__A04001_ID_OFFSET, id);
  eg[DBX__A04001_HW_EG_TYP_OFFSET] = 6;
  eg[DBX__A04001_RAHMENNR_OFFSET] = 1;
  eg[DBX__A04001_EINBAUPLATZ_OFFSET] = 3;
  eg[DBX__A04001_ANSCHLUSSNR_OFFSET] = 1;
  // The terminal is written directly as a record, with only the fields set above; the rest stays
  // zero.
  ASSERT_EQ(dbv040__01_crt_endgeraet(eg, client()), 0u);
  vs_trmellist_get_cand_arg_t arg{hwtest::make_id(id), 7};
  auto r = kfgr__vs_trmellist_get_cand(arg);
  ASSERT_EQ(r.ok, 1u);
  EXPECT_EQ(r.value.vs_trmellist_t_len, 13u);
  // The thirteen entries have the indexes 0 to 12, so this is the last one.
  EXPECT_EQ(r.value.vs_trmellist_t_val[12], VS_TRMEL_12);
  // An id well past the one just taken, so no terminal has it; the lookup fails with status 20 and
  // no list is made up.
  arg.egid = hwtest::make_id(id + 100);
  EXPECT_EQ(kfgr__vs_trmellist_get_cand(arg).errorinfo.code, 20u);
}

}  // namespace
